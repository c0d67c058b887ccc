/*
 * Turns the player's animal walking into or out of a zone into HUD buttons or, for a single-action
 * drink zone, into the action itself. awake() hooks enter() and leave() to the zone's two events;
 * both ignore other animals and choose by the zone's id. Progress takes a separate path, from
 * onProgress to the objectives tracker, and only when the flag asks for it.
 */
#include "level/animal_action_zone.h"

#include "level/hud_support.h"
#include "level/objective_handler.h"
#include "level/player_animal.h"
#include "level/ui_manager_object.h"
#include "platform/npc/enemy_ai.h"

namespace level {

using platform::locomotion::AnimalController;

namespace {
constexpr std::string_view kPlayerTag = "Player";

// The HUD button a zone offers, or an empty reference.
engine::Ref<engine::GameObject> buttonOf(UIManagerObject& hud, int id) {
    switch (id) {
    case AnimalActionZone::kEat: return hud.EatButton;
    case AnimalActionZone::kDrink: return hud.DrinkWater;
    case AnimalActionZone::kLieDown: return hud.LieDown;
    default: return {};
    }
}
} // namespace

void AnimalActionZone::awake() {
    entered.add([this](AnimalController& animal) { enter(animal); });
    left.add([this](AnimalController& animal) { leave(animal); });
}

bool AnimalActionZone::isPlayers(const AnimalController& animal) {
    // Either sign is enough: the player's class, or the tag on an animal of another class.
    return dynamic_cast<const PlayerAnimal*>(&animal) != nullptr || animal.gameObject().tag() == kPlayerTag;
}

void AnimalActionZone::enter(AnimalController& animal) {
    if (!isPlayers(animal)) return;
    auto hud = UIManagerObject::Instance();
    switch (id) {
    case kEat:
        if (hud && !getComponent<platform::npc::EnemyAi>()) hud::setActive(hud->EatButton, true);
        break;
    case kDrink:
        if (singleAction) {
            performAction(animal);
            // Cleared once the action has been asked for, so the next entry takes the other branch
            // and shows the drink button.
            singleAction = false;
        } else if (hud) {
            hud::setActive(hud->DrinkWater, true);
        }
        break;
    case kLieDown:
        if (hud) hud::setActive(hud->LieDown, true);
        break;
    default: break;
    }
}

void AnimalActionZone::leave(AnimalController& animal) {
    if (!isPlayers(animal)) return;
    if (auto hud = UIManagerObject::Instance()) hud::setActive(buttonOf(*hud, id), false);
}

void AnimalActionZone::onProgress(AnimalController& /*animal*/) {
    if (progressOnAction) Progressed();
}

void AnimalActionZone::Progressed() {
    if (auto tracker = ObjectiveHandler::Instance()) tracker->Progressed();
}

} // namespace level
