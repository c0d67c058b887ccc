// An enemy of the gameplay scene, as the pounce, the abilities, the markers and the death routine need it.
// The order of the children is part of the contract: the navigation marker sits under the first child (the
// pounce removes it from there), the body with its ragdoll capsule is the second (the pounce enables it).
//
//   <id>               EnemyAnimalAi, AIShowForAttack, kinematic Rigidbody, minimap marker, an eating zone
//                      (id 2, off until the body stays to be eaten), the follower of the player if it follows
//     NavMarker        the navigation marker over its head
//     Body             the skinned mesh (AIShowForAttack.renderer) and the ragdoll capsule, off while alive
//     hudShow          the attack marker, hidden until the player asks for targets
//       ButtonSetTarget  the marker button (ChangeCanvasGroup) with the screen marker that says where it is drawn
//         hand           the tutorial hand of level 2
//     HealthBar        the AI's bar
//     FireEffect, SnowEffect, VenomEffect   the status looks around the body
//     ContactPoint     where its bites land on the animal
//     <replacement>    what is left in its place at death, when it has one
#include "content/gameplay_parts.h"

#include "engine/effects.h"
#include "engine/physics.h"
#include "engine/render_model.h"
#include "engine/ui.h"
#include "level/ai_show_for_attack.h"
#include "level/animal_action_zone.h"
#include "level/change_canvas_group.h"
#include "level/enemy_animal_ai.h"
#include "level/scene_components.h"
#include "platform/props/markers.h"

namespace content::gameplay {

namespace {

using engine::GameObject;
using engine::Vec3;

constexpr Vec3 kDefaultContactPoint{0.0f, 0.6f, 1.0f}; // at the mouth
constexpr float kMarkerHeight = 1.8f;
constexpr float kNavMarkerHeight = 3.0f;
constexpr float kFollowDistance = 1.2f;
constexpr float kFollowRunDistance = 3.0f;

GameObject& look(Builder& b, GameObject& enemy, const char* name) {
    auto& o = b.object(name, &enemy, false);
    o.addComponent<engine::MeshParticleEffect>().loop = true;
    return o;
}

} // namespace

engine::GameObject& buildEnemy(Builder& b, engine::GameObject& parent, const EnemyDef& e, bool active,
                               engine::GameObject& player) {
    auto& o = b.object(e.id, &parent, active);
    place(o, e.pose);
    o.setTag(e.tag);
    o.setLayer(kEnemyLayer);
    auto& data = o.addComponent<EntityData>();
    data.id = e.id;
    data.kind = e.kind;

    // The AI's body box is the enemy's own solid one, except for one led to a parking spot: a trigger there,
    // so neither bites nor abilities can reach it, while the spot still feels it stand inside.
    if (e.tag == kParkTag) {
        auto& box = o.addComponent<engine::BoxCollider>();
        box.setCenter({0.0f, 0.5f, 0.0f});
        box.setSize({0.8f, 1.0f, 1.2f});
        box.setTrigger(true);
    }
    auto& ai = o.addComponent<level::EnemyAnimalAi>();
    ai.targetTag = e.hostile ? std::string(kPlayerTag) : "";
    ai.wanderRadius = e.wanderRadius;
    ai.detectionRadius = e.detectionRadius;
    ai.attackCooldown = e.biteCooldown;
    ai.setMaxHealth(e.health);
    o.addComponent<engine::Rigidbody>().setKinematic(true);

    // Markers point at what the player may hunt: none for pets and the young, which are never marked.
    auto& navMarker = b.object("NavMarker", &o);
    if (e.markable) {
        auto& nav = navMarker.addComponent<platform::props::NavigationMarker>();
        nav.icon = "target";
        nav.offset = {0.0f, kNavMarkerHeight, 0.0f};
    }

    auto& bodyObject = b.object("Body", &o);
    auto& body = bodyObject.addComponent<engine::SkinnedMeshRenderer>();
    body.mesh = e.kind;
    body.localBounds = engine::Bounds{Vec3{0.0f, ai.boxSize.y / 2.0f, 0.0f}, ai.boxSize / 2.0f};
    auto& ragdoll = bodyObject.addComponent<engine::CapsuleCollider>();
    ragdoll.setDirection(2);
    ragdoll.setRadius(0.4f);
    ragdoll.setHeight(ai.boxSize.z);
    ragdoll.setCenter({0.0f, 0.4f, 0.0f});
    ragdoll.setEnabled(false);

    auto& show = o.addComponent<level::AIShowForAttack>();
    show.renderer = body;
    show.attackingDistance = e.attackingDistance;
    show.ShowForElecticAttack = e.markable;
    show.isRabbit = e.isRabbit;
    show.isEatAtEnd = e.isEatAtEnd;

    auto& hudShow = b.object("hudShow", &o, false);
    auto& buttonObject = b.object("ButtonSetTarget", &hudShow);
    buttonObject.addComponent<engine::Image>();
    buttonObject.addComponent<engine::CanvasGroup>();
    auto& marker = buttonObject.addComponent<platform::props::TargetMarker>();
    marker.target = o.transform();
    marker.icon = "attack";
    marker.offset = {0.0f, kMarkerHeight, 0.0f};
    marker.showOffScreen = false; // a marker is offered for what is on screen only
    auto& tap = buttonObject.addComponent<level::ChangeCanvasGroup>();
    tap.AiPlayer = o.transform();
    tap.hand = b.image("hand", &buttonObject, false).gameObject();
    buttonObject.addComponent<engine::Button>().addListener(tap, "ButtonSetTarget");
    show.hudShow = hudShow;

    auto& bar = b.image("HealthBar", &o);
    bar.transform().setLocalPosition({0.0f, kMarkerHeight - 0.4f, 0.0f});
    bar.setFillAmount(1.0f);
    bar.gameObject().addComponent<engine::CanvasGroup>();
    ai.healthBar = bar;

    show.FireEffect = look(b, o, "FireEffect");
    show.SnowEffect = look(b, o, "SnowEffect");
    show.VenomEffect = look(b, o, "VenomEffect");
    auto& contact = b.object("ContactPoint", &o);
    contact.transform().setLocalPosition(e.contactPoint.value_or(kDefaultContactPoint));
    show.ContactPoint = contact.transform();

    if (!e.deathReplacement.empty()) {
        auto& remains = b.object(e.deathReplacement, &o, false);
        auto& mesh = remains.addComponent<engine::MeshRenderer>();
        mesh.mesh = e.deathReplacement;
        mesh.localBounds = engine::Bounds{Vec3{0.0f, 0.2f, 0.0f}, Vec3{0.6f, 0.2f, 0.8f}};
        show.deathReplacement = true;
        show.DeathReplacementObject = remains;
    }

    if (e.markable) o.addComponent<platform::props::MinimapMarker>().icon = e.hostile ? "danger" : "prey";
    // The body of an isEatAtEnd enemy becomes this zone when it stays to be eaten.
    auto& eat = o.addComponent<level::AnimalActionZone>();
    eat.id = level::AnimalActionZone::kEat;
    eat.setEnabled(false);
    if (e.follow) {
        // A cub keeps at its mother's heels, so it is inside a spot as soon as she is.
        ai.followDistance = kFollowDistance;
        ai.followRunDistance = kFollowRunDistance;
        o.addComponent<level::SetFollower>().Target = player.transform();
    }
    return o;
}

} // namespace content::gameplay
