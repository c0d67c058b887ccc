#pragma once
// The game's input step for the player's animal, in place of the locomotion package's default: the control
// table (on-screen buttons, each with its desktop key), the run toggle with its stamina budget, the pounce's
// override of the movement, and the one-shot requests of the abilities.
//
// Per frame, in this order: movement and stamina; attack, drink, eat, action, lie down; the pending
// requests; jump and run. Attack and jump answer to their key held down; the other keys act once per press,
// and the one key shared by drink, eat and lie down acts only for the HUD button that is showing, so a key
// press does what the matching button on the screen would do.
#include "platform/locomotion/animal_input.h"

#include <string>

namespace engine {
class Operations;
}

namespace level {

class ElesticAttackInput : public platform::locomotion::AnimalInput {
public:
    static constexpr float kStaminaDrain = 5.0f;  // per second while running and moving
    static constexpr float kStaminaRegen = 8.0f;  // per second otherwise
    static constexpr float kStaminaFull = 100.0f;
    static constexpr int kCustomAttack = 3;       // the attack of the snow ring and of manual attacks
    static constexpr int kFireBallParam = 9;      // integer parameter of the fireball throw

    bool isrun = false;
    bool isStartElesticAttack = false;
    bool isMadeCustomAttack = false;
    bool isFireBallAttack = false;
    float staminaAmount = kStaminaFull;

    std::string drinkButton = "DrinkWater";
    std::string eatButton = "EatAnimal";
    std::string lieDownButton = "LieDown";

    ElesticAttackInput();

    // The pounce drives the animal (true) or hands it back (false); `startJumpAttack` leaps now.
    void InputForElesticAttack(bool isStartAttack, bool startJumpAttack);

protected:
    void inputStep() override;

private:
    void movementAndStamina();
    void setStamina(float value);
    void setRun(bool run);
};

} // namespace level
