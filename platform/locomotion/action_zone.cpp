/*
 * Tracks the animals standing in a trigger volume and lets them perform its action. Trigger calls
 * keep a collider count per animal; its first collider in and last one out update the controller's
 * zone list and raise the events. performAction consults the same list before asking the
 * controller to act.
 */
#include "platform/locomotion/action_zone.h"

#include "engine/game_object.h"
#include "engine/transform.h"
#include "platform/locomotion/animal_controller.h"

#include <algorithm>
#include <utility>

namespace platform::locomotion {

AnimalController* ActionZone::animalOf(const engine::Collider& c) {
    if (c.isTrigger()) return nullptr; // attack volumes and other zones
    return c.gameObject().getComponentInParent<AnimalController>();
}

bool ActionZone::contains(const AnimalController& animal) const {
    return std::any_of(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.animal.get() == &animal; });
}

std::vector<AnimalController*> ActionZone::animals() const {
    std::vector<AnimalController*> out;
    for (const Inside& i : inside_)
        if (auto* a = i.animal.get()) out.push_back(a);
    return out;
}

bool ActionZone::performAction(AnimalController& animal) {
    if (!isActiveAndEnabled() || id <= 0 || (singleAction && used_) || !contains(animal)) return false;
    if (!animal.setAction(id)) return false;
    // Marked only once the controller has accepted, so a refused try does not use up the zone, and
    // before the signal, so a listener cannot trigger a second action.
    if (singleAction) used_ = true;
    acted.raise(animal);
    return true;
}

bool ActionZone::performAction() {
    const auto here = animals();
    return !here.empty() && performAction(*here.front());
}

void ActionZone::onTriggerEnter(engine::Collider& other) {
    AnimalController* animal = animalOf(other);
    if (!animal) return;
    std::erase_if(inside_, [](const Inside& i) { return !i.animal; });
    for (Inside& i : inside_) {
        if (i.animal.get() != animal) continue;
        ++i.colliders;
        return;
    }
    inside_.push_back(Inside{engine::Ref<AnimalController>(animal), 1});
    animal->enterZone(*this);
    entered.raise(*animal);
}

void ActionZone::onTriggerExit(engine::Collider& other) {
    AnimalController* animal = animalOf(other);
    if (!animal) return;
    auto it = std::find_if(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.animal.get() == animal; });
    // With two colliders the count goes 1, 2 on entry; the first exit leaves 1 and stops here, the
    // second removes the animal. Exits of animals not listed, as after onDisable, are ignored.
    if (it == inside_.end() || --it->colliders > 0) return;
    inside_.erase(it);
    animal->leaveZone(*this);
    left.raise(*animal);
}

void ActionZone::onDisable() {
    // Emptied before the handlers run, so contains already answers false in them and a change to
    // the list cannot disturb this loop.
    const auto leaving = std::exchange(inside_, {});
    for (const Inside& i : leaving) {
        if (AnimalController* animal = i.animal.get()) {
            animal->leaveZone(*this);
            left.raise(*animal);
        }
    }
}

} // namespace platform::locomotion
