/*
 * Marks enemies for the player's attack and drives the status looks worn by their bodies. On a
 * press of the mark button, a chain of checks (the flag, a living AI, the level manager's target
 * test, a visible body) has to pass before the marker goes on, and a delayed call to OffIt takes
 * it off again. The looks share two helpers, one showing an object and binding its effect to the
 * body mesh, the other setting its alpha. Snow fades fire out, and venom fades both.
 */
#include "level/ai_show_for_attack.h"

#include "engine/effects.h"
#include "engine/input.h"
#include "level/level_manager.h"
#include "platform/npc/enemy_ai.h"

namespace level {

void AIShowForAttack::start() { findAi(); }

void AIShowForAttack::findAi() {
    if (!AI.assigned())
        if (auto* ai = getComponent<platform::npc::EnemyAi>()) AI = ai;
}

void AIShowForAttack::update() {
    // The press is tested first, so the AI lookup and the target check run only in the frame of a
    // press.
    if (!engine::Input::getButtonDown(kMarkButton)) return;
    if (!ShowForElecticAttack) return;
    findAi(); // an AI may have been added after this component started
    auto* ai = AI.get();
    if (!ai || ai->currentHealth() <= 0.0f) return;
    auto manager = LevelManger::Instance();
    if (!manager || !manager->CheckTarget(gameObject())) return;
    ShowHudIfVisible();
}

void AIShowForAttack::ShowHudIfVisible() {
    auto* body = renderer.get();
    if (!body || !body->isVisible()) return;
    if (auto* marker = hudShow.get()) marker->setActive(true);
    // Drops a hide still pending from an earlier press, which would cut the new period short:
    // marked at 0 s and again at 15 s, the marker goes at 35 s, not at 20 s.
    cancelInvoke("OffIt");
    invoke("OffIt", kMarkerSeconds);
}

void AIShowForAttack::OffIt() {
    if (auto* marker = hudShow.get()) marker->setActive(false);
}

engine::MeshParticleEffect* AIShowForAttack::effectOf(const engine::Ref<engine::GameObject>& look) {
    auto* o = look.get();
    if (!o) return nullptr;
    if (auto* own = o->getComponent<engine::MeshParticleEffect>()) return own;
    return o->getComponentInChildren<engine::MeshParticleEffect>(true);
}

void AIShowForAttack::showLook(const engine::Ref<engine::GameObject>& look) {
    auto* o = look.get();
    if (!o) return;
    o->setActive(true);
    // Bound after showing: an effect plays only while it is live.
    if (auto* effect = effectOf(look)) effect->bindMesh(renderer.get());
}

void AIShowForAttack::setLookAlpha(const engine::Ref<engine::GameObject>& look, float alpha) {
    if (auto* effect = effectOf(look)) effect->setAlpha(alpha);
}

void AIShowForAttack::UpdateFireEffect() { showLook(FireEffect); }

void AIShowForAttack::UpdateSnowEffect() {
    if (!SnowEffect) return;
    showLook(SnowEffect);
    // Fire is only faded here; its object stays active beneath the snow.
    SetFireEffectAlpha(0.0f);
    SetSnowEffectAlpha(1.0f);
}

void AIShowForAttack::UpdateVenomEffect() {
    if (!VenomEffect) return;
    showLook(VenomEffect);
    SetFireEffectAlpha(0.0f);
    SetSnowEffectAlpha(0.0f);
    SetVenomEffectAlpha(1.0f);
}

void AIShowForAttack::SetFireEffectAlpha(float alpha) { setLookAlpha(FireEffect, alpha); }
void AIShowForAttack::SetSnowEffectAlpha(float alpha) { setLookAlpha(SnowEffect, alpha); }
void AIShowForAttack::SetVenomEffectAlpha(float alpha) { setLookAlpha(VenomEffect, alpha); }

void AIShowForAttack::UpdateAlphaByPropertyName(engine::Material& mat, std::string_view name, float alpha) {
    if (!mat.hasColor(name)) return;
    engine::Color c = mat.getColor(name);
    c.a = alpha;
    mat.setColor(name, c);
}

void AIShowForAttack::DeleteMaterial() {
    auto* body = renderer.get();
    // The empty list has to return here, because back() below needs at least one material.
    if (!body || body->sharedMaterials().empty()) return;
    body->setSharedMaterials({body->sharedMaterials().back()});
}

void AIShowForAttack::DisaperAfterDead(float time) { engine().destroy(gameObject(), time); }

engine::Vec3 AIShowForAttack::contactPosition() const {
    if (auto* point = ContactPoint.get()) return point->position();
    return transform().position();
}

} // namespace level
