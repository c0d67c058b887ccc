#pragma once
// The game's side of an enemy: markable for the pounce, the ability status looks drawn around its body, and
// the settings of how its death counts and what remains of it (read by EnemyAnimalAi's death routine).
//
// What the scene provides, on the enemy's root object (beside its platform::npc::EnemyAi):
//   hudShow                  the enemy's attack marker, inactive; its tap button is the enemy's marker button
//   renderer                 the body's skinned mesh, tested against the cameras before a marker shows
//   FireEffect, SnowEffect,  optional status looks, inactive; each carries an engine::MeshParticleEffect
//   VenomEffect              (on itself or below) that is wrapped around `renderer`
//   ContactPoint             optional: where the enemy's bites land (the enemy's own position when unset)
//   DeathReplacementObject   with deathReplacement: the enemy's own replacement, kept inactive; at death it
//                            is moved to the body's place, detached from the enemy and switched on
// Marking needs the HUD's "DynamicPlayer" button and LevelManger's sight check (FieldOfView on the animal).
#include "engine/engine.h"
#include "engine/render_model.h"

#include <string>
#include <string_view>

namespace engine {
class MeshParticleEffect;
class Operations;
} // namespace engine
namespace platform::npc {
class EnemyAi;
}

namespace level {

class AIShowForAttack : public engine::Component {
public:
    // The virtual button that asks every enemy in view to show its marker.
    static constexpr std::string_view kMarkButton = "DynamicPlayer";
    static constexpr float kMarkerSeconds = 20.0f;

    engine::Ref<engine::GameObject> hudShow;
    engine::Ref<engine::SkinnedMeshRenderer> renderer;
    float attackingDistance = 12.0f;
    engine::Ref<engine::GameObject> FireEffect;
    engine::Ref<engine::GameObject> SnowEffect;
    engine::Ref<engine::GameObject> VenomEffect;
    engine::Ref<engine::Transform> ContactPoint;
    bool isEatAtEnd = false;
    bool ShowForElecticAttack = true;
    bool deathReplacement = false;
    bool isRabbit = false;
    engine::Ref<engine::GameObject> DeathReplacementObject;
    // The enemy's NPC AI, looked up on this object when the component starts unless set.
    engine::Ref<platform::npc::EnemyAi> AI;

    void start() override;
    void update() override;

    // Shows the marker for kMarkerSeconds when the body is on some camera's screen; a new request restarts
    // the 20 s.
    void ShowHudIfVisible();
    // Hides the marker.
    void OffIt();

    // Each look, when set: shown and wrapped around the present mesh; snow and venom hide the looks before
    // them through their alphas.
    void UpdateFireEffect();
    void UpdateSnowEffect();
    void UpdateVenomEffect();
    void SetFireEffectAlpha(float alpha);
    void SetSnowEffectAlpha(float alpha);
    void SetVenomEffectAlpha(float alpha);
    // Sets the alpha of the colour property `name` of `mat` when it has one, keeping its other channels.
    static void UpdateAlphaByPropertyName(engine::Material& mat, std::string_view name, float alpha);

    // Leaves `renderer` with the last material of its list as its only one.
    void DeleteMaterial();
    // Destroys the enemy `time` scaled seconds from now.
    void DisaperAfterDead(float time);

    // The world position the enemy's hits on the player carry.
    engine::Vec3 contactPosition() const;

private:
    void findAi();
    static engine::MeshParticleEffect* effectOf(const engine::Ref<engine::GameObject>& look);
    void showLook(const engine::Ref<engine::GameObject>& look);
    static void setLookAlpha(const engine::Ref<engine::GameObject>& look, float alpha);
};

} // namespace level
