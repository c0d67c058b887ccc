#pragma once
// The game's action zones: what the player's animal is offered when it walks into one, by the zone's id.
//   2 (eat)        a dead body (no NPC AI on the zone's object): the HUD eat button shows
//   7 (drink)      with singleAction set the animal drinks once at once and the flag clears; otherwise the
//                  HUD drink button shows
//   11 (lie down)  the HUD lie-down button shows
// Leaving a zone hides its button, so a button is never offered where it cannot do its zone's work.
// With progressOnAction the zone's action played to its end reports progress to the objectives (the
// scene's wiring of the zone's action event to Progressed()).
//
// What the scene provides: a trigger collider on the zone's object (an eating spot made by the death
// routine gets one), and the HUD's DrinkWater, EatButton and LieDown buttons.
#include "platform/locomotion/action_zone.h"

namespace engine {
class Operations;
}

namespace level {

class AnimalActionZone : public platform::locomotion::ActionZone {
public:
    static constexpr int kEat = 2;
    static constexpr int kDrink = 7;
    static constexpr int kLieDown = 11;

    bool progressOnAction = false;

    // Reports progress to the objectives.
    void Progressed();

    void awake() override;

protected:
    void onProgress(platform::locomotion::AnimalController& animal) override;

private:
    void enter(platform::locomotion::AnimalController& animal);
    void leave(platform::locomotion::AnimalController& animal);
    static bool isPlayers(const platform::locomotion::AnimalController& animal);
};

} // namespace level
