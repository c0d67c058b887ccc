/*
 * Polls the input service once a frame and hands what it reads to the controller. update() first
 * makes sure a controller can be found, then runs the virtual inputStep(), which sends movement
 * before the button orders. The controller is looked up on demand and kept in animal, so each
 * helper works on its own.
 */
#include "platform/locomotion/animal_input.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "platform/locomotion/animal_controller.h"

namespace platform::locomotion {

AnimalController* AnimalInput::controller() {
    if (!animal)
        if (auto* c = gameObject().getComponentInParent<AnimalController>()) animal.reset(c);
    return animal.get();
}

void AnimalInput::update() {
    // The lookup is tried again each frame, so a controller added later is picked up; warned_
    // keeps the log to one line.
    if (!controller()) {
        if (!warned_) engine().log().warning("AnimalInput on '" + gameObject().name() + "' has no animal to drive");
        warned_ = true;
        return;
    }
    inputStep();
}

void AnimalInput::inputStep() {
    AnimalController* a = controller();
    if (!a) return;
    setMovement(readAxes());
    if (pressed(attackButton, attackKey)) a->setAttack(-1);
    if (pressed(actionButton, actionKey)) a->setActionFlag(true);
    if (pressed(jumpButton, jumpKey)) a->jump();
    if (pressed(runButton, runKey)) toggleRun();
}

engine::Vec2 AnimalInput::readAxes() {
    auto& in = engine().service<engine::Input>();
    return {in.axis(horizontalAxis), in.axis(verticalAxis)};
}

void AnimalInput::setMovement(float horizontal, float vertical) {
    if (AnimalController* a = controller()) a->setInput(horizontal, vertical);
}

bool AnimalInput::pressed(std::string_view button, std::string_view key) {
    auto& in = engine().service<engine::Input>();
    // An empty name switches off that half, so a control may have just a button or just a key.
    return (!button.empty() && in.buttonDown(button)) || (!key.empty() && in.keyDown(key));
}

bool AnimalInput::held(std::string_view button, std::string_view key) {
    auto& in = engine().service<engine::Input>();
    return (!button.empty() && in.button(button)) || (!key.empty() && in.key(key));
}

void AnimalInput::toggleRun() { setRunning(!running_); }

void AnimalInput::setRunning(bool run) {
    running_ = run;
    if (AnimalController* a = controller()) a->setGait(run ? Gait::Run : Gait::Trot);
}

} // namespace platform::locomotion
