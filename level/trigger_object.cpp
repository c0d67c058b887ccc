#include "level/trigger_object.h"

#include "engine/effects.h"
#include "engine/operations.h"
#include "engine/physics.h"
#include "level/counter_up.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "level/ui_manager_object.h"

#include <stdexcept>

namespace level {

namespace {
constexpr float kCrashFailDelay = 2.0f; // scaled seconds to the failed screen, and to hiding the vehicle

engine::GameObject& ownerOf(engine::Collider& c) { return c.gameObject(); }

// Shows `effect` and plays its particle system from the start, also when it is still showing: shown
// anew, so what runs from its enable (a DisableAfter) starts over too.
void restartEffect(engine::GameObject& effect) {
    effect.setActive(false);
    effect.setActive(true);
    if (auto* particles = effect.getComponent<engine::ParticleSystem>()) {
        particles->stop();
        particles->play();
    }
}
} // namespace

void TriggerObject::start() {
    // Under the animal only: SoundHangler hides the sources' objects, and the animal itself must stay.
    allAudioSource.clear();
    for (auto* source : gameObject().getComponentsInChildren<engine::AudioSource>(true))
        if (&source->gameObject() != &gameObject()) allAudioSource.emplace_back(source);
}

void TriggerObject::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = ownerOf(other);
    if (o.compareTag("Finish")) {
        if (!IsOnce) return;
        IsOnce = false;
        LevelManger::Instance()->CallLevelComplete();
    } else if (o.compareTag("Failed")) {
        if (!IsOnce) return;
        IsOnce = false;
        engine().log().debug("Level failed");
        invoke("OffAllSoubnds", kCrashFailDelay);
        UIManagerObject::Instance()->ShowLevelFailAfter(kCrashFailDelay, kCrashedStatment);
    } else if (o.compareTag("coin")) {
        takeCoin(o);
    } else if (o.compareTag("blueNos") || o.compareTag("yellowNos")) {
        o.setActive(false);
    }
}

void TriggerObject::takeCoin(engine::GameObject& coin) {
    coin.setActive(false);
    // One effect serves every coin: a second coin restarts it where it is.
    restartEffect(*coinEffect);
    if (auto* sound = coinEffect->getComponent<engine::AudioSource>()) sound->play();
    LevelManger::Instance()->AddCoins(kCoinValue);
}

void TriggerObject::MakeVehicleActive(int value) {
    props.at(static_cast<std::size_t>(value))->setActive(true);
    backHardel->setActive(true);
}

void TriggerObject::MakeVehicleUnActive(int value) {
    props.at(static_cast<std::size_t>(value))->setActive(false);
    backHardel->setActive(false);
}

void TriggerObject::OffCoinEffect() { coinEffect->setActive(false); }

void TriggerObject::OffLapObject() { lapobject->setActive(false); }

void TriggerObject::SoundHangler(bool state) {
    for (const auto& source : allAudioSource)
        if (source) source->gameObject().setActive(state);
}

void TriggerObject::OffAllSoubnds() { gameObject().setActive(false); }

void OpponentTrigger::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = ownerOf(other);
    if (o.compareTag("Finish")) {
        if (!IsOnce) return;
        IsOnce = false;
        auto* stopwatch = getComponent<CounterUp>();
        if (!stopwatch) throw std::logic_error("OpponentTrigger: '" + gameObject().name() + "' has no CounterUp");
        stopwatch->stopTimer = true;
    } else if (o.compareTag("blueNos")) {
        o.setActive(false);
        restartEffect(*blueNos);
    } else if (o.compareTag("yellowNos")) {
        o.setActive(false);
        restartEffect(*yellowNos);
        engine().log().debug(gameObject().name() + " " + o.name());
    }
}

void TriggerParking::onTriggerEnter(engine::Collider& other) { fill(other); }

void TriggerParking::onTriggerStay(engine::Collider& other) { fill(other); }

void TriggerParking::fill(engine::Collider& other) {
    engine::GameObject& parked = ownerOf(other);
    if (!parked.compareTag("park") || isPark) return;
    // The step a contact begins counts as one, as every later step of it does; one fill a step however
    // many colliders stand in the spot.
    const double step = engine().time().fixedTime();
    if (step == lastStep_) return;
    lastStep_ = step;
    image->setFillAmount(image->fillAmount() + kFillPerStep);
    // Float sums of 0.01 land a hair either side of 1: the hundredth step is the full one.
    if (image->fillAmount() < 1.0f - kFillPerStep / 2.0f) return;
    image->setFillAmount(0.0f);
    ObjectiveHandler::Instance()->Progressed();
    isPark = true;
    engine().destroy(parked);
    engine().destroy(*this);
}

void bindTriggerOperations(engine::Operations& ops) {
    using T = TriggerObject;
    ops.type<T>("TriggerObject")
        .op("MakeVehicleActive", &T::MakeVehicleActive)
        .op("MakeVehicleUnActive", &T::MakeVehicleUnActive)
        .op("OffCoinEffect", &T::OffCoinEffect)
        .op("OffLapObject", &T::OffLapObject)
        .op("SoundHangler", &T::SoundHangler)
        .op("OffAllSoubnds", &T::OffAllSoubnds);
    ops.type<OpponentTrigger>("OpponentTrigger");
    ops.type<TriggerParking>("TriggerParking");
}

} // namespace level
