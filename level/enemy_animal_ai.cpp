#include "level/enemy_animal_ai.h"

#include "engine/physics.h"
#include "level/ai_show_for_attack.h"
#include "level/objective_handler.h"
#include "level/ui_manager_object.h"
#include "platform/locomotion/action_zone.h"
#include "platform/props/markers.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "rewards/analytics.h"

namespace level {

namespace {
// Times of the death routine's steps, from the killing blow.
constexpr float kRagdollAt = 0.5f;
constexpr float kCountAt = 2.5f;
constexpr float kSilenceAt = 4.5f;
constexpr float kSettleAt = 5.0f;
constexpr float kBodyStays = 3.0f; // after the last step, before an ordinary body goes
} // namespace

void EnemyAnimalAi::findShow() {
    if (!show.assigned())
        if (auto* own = getComponent<AIShowForAttack>()) show = own;
}

void EnemyAnimalAi::awake() {
    EnemyAi::awake();
    findShow();
}

void EnemyAnimalAi::start() {
    EnemyAi::start();
    findShow(); // it may have been added after this component woke
    // The AI lands its bites at its contact point; the game's setting for it lives on AIShowForAttack.
    if (auto* s = show.get(); s && s->ContactPoint) contactPoint = s->ContactPoint;
}

engine::Routine EnemyAnimalAi::deathRoutine() {
    findShow();
    rewards::guardedStep("EnemyDeath_Start_", [&] {
        if (healthBarShowing()) fadeOutHealthBar();
        else hideHealthBar();
        for (auto* marker : gameObject().getComponentsInChildren<platform::props::MinimapMarker>(true))
            engine().destroy(*marker);
        // A marker left up over the body would let the player pounce on a corpse.
        if (auto* s = show.get()) s->OffIt();
        if (auto hud = UIManagerObject::Instance()) hud->OnItNow();
        setEnabled(false);
    });

    co_await engine::seconds(kRagdollAt);
    rewards::guardedStep("EnemyDeath_Ragdoll_", [&] { fallDown(); });
    if (auto* s = show.get(); s && s->deathReplacement) {
        rewards::guardedStep("EnemyDeath_Replace_", [&] { replaceBody(); });
        co_return;
    }

    co_await engine::seconds(kCountAt - kRagdollAt);
    rewards::guardedStep("EnemyDeath_Count_", [&] {
        if (usesCombatText()) hideCombatText();
        countKill();
    });

    co_await engine::seconds(kSilenceAt - kCountAt);
    rewards::guardedStep("EnemyDeath_Silence_", [&] {
        if (auto* source = audioSource.get()) source->setEnabled(false);
        if (auto* anim = animator.get()) anim->setEnabled(false);
    });

    co_await engine::seconds(kSettleAt - kSilenceAt);
    rewards::guardedStep("EnemyDeath_Settle_", [&] {
        auto* s = show.get();
        const bool eatingSpot =
            s ? s->isEatAtEnd : gameObject().getComponent<platform::locomotion::ActionZone>() != nullptr;
        if (eatingSpot) becomeEatingSpot();
        else engine().destroy(gameObject(), kBodyStays);
    });
}

void EnemyAnimalAi::fallDown() {
    gameObject().setTag(std::string(kDeadTag));
    if (auto* body = getComponent<engine::Rigidbody>()) body->setKinematic(false);
    for (auto* capsule : gameObject().getComponentsInChildren<engine::CapsuleCollider>(true)) capsule->setEnabled(true);
}

void EnemyAnimalAi::replaceBody() {
    auto* s = show.get();
    if (auto* replacement = s->DeathReplacementObject.get()) {
        // The replacement may sit under the enemy until now; it must outlive the body.
        auto& t = replacement->transform();
        t.setParent(nullptr, true);
        t.setPosition(transform().position());
        t.setRotation(transform().rotation());
        replacement->setActive(true);
    } else {
        engine().log().warning("EnemyAnimalAi on '" + gameObject().name() +
                               "': deathReplacement is set but DeathReplacementObject is not; the body just goes");
    }
    engine().destroy(gameObject());
}

void EnemyAnimalAi::countKill() {
    auto* s = show.get();
    if (!s || s->isRabbit) return;
    if (profile::PrefsManager::GetGameMode() == profile::rules::kFreeMode) {
        if (auto hud = UIManagerObject::Instance()) hud->PointsCounter(kFreeModeKillPoints);
    } else if (auto tracker = ObjectiveHandler::Instance()) {
        tracker->EnemyKilled();
    }
}

void EnemyAnimalAi::becomeEatingSpot() {
    auto& o = gameObject();
    if (auto* zone = o.getComponent<platform::locomotion::ActionZone>()) zone->setEnabled(true);
    if (auto* box = boxCollider()) {
        box->setEnabled(true);
        auto& spot = o.addComponent<engine::BoxCollider>();
        spot.setTrigger(true);
        spot.setCenter(box->center());
        spot.setSize({box->size().x, box->size().y * kEatingSpotHeight, box->size().z});
    }
    transform().setRotation(engine::Quat{1.0f, 0.0f, 0.0f, 0.0f});
    // The spot stays where it lies: a ragdoll pushed by the animal eating it would slide away with its zone.
    if (auto* body = getComponent<engine::Rigidbody>()) {
        body->velocity = engine::Vec3{0.0f};
        body->setKinematic(true);
    }
    o.setLayer(kEatingSpotLayer);
    // Last: the routine running this ends with its component.
    engine().destroy(*this);
}

} // namespace level
