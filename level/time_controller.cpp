/*
 * Counts a level's seconds down frame by frame, shows them, and hands the end of time to the HUD.
 * start() chooses between a free run, an untimed level and a level whose seconds were set
 * beforehand, then clears two class-wide flags that update() reads. One flag holds the count, the
 * other keeps a time-up from being reported twice; starton_failtime() clears both to open another
 * run.
 */
#include "level/time_controller.h"

#include "engine/operations.h"
#include "level/counter_up.h"
#include "level/ui_manager_object.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"

#include <algorithm>
#include <cmath>

namespace level {

bool& TimeController::isTimeOver() { return engine::Engine::current().statics<Flags>().isTimeOver; }
bool& TimeController::isGamePaused() { return engine::Engine::current().statics<Flags>().isGamePaused; }

std::string TimeController::displayText(float seconds) {
    const int minutes = static_cast<int>(std::floor(std::fabs(seconds / 60.0f)));
    // For 125.7 the whole seconds are 125, giving 2 minutes and 5 left over, shown as "02:05".
    const int secs = static_cast<int>(seconds) % 60;
    return "0" + std::to_string(minutes) + ":" + (secs < 10 ? "0" : "") + std::to_string(secs);
}

void TimeController::start() {
    using profile::PrefsManager;
    namespace rules = profile::rules;
    // The level the level manager switched on: a stored level beyond the last plays level 1, untimed.
    remainder = std::min(rules::levelIndex(PrefsManager::GetCurrentLevel()), rules::kLastLevel - 1);
    if (PrefsManager::GetGameMode() == rules::kFreeMode) {
        timeToCompleteLevel = static_cast<float>(timeForFreeCoin);
    } else if (remainder < rules::kLastUntimedLevel) {
        // The first five levels have no time limit.
        if (auto* panel = timecounterText->transform().parent()) panel->gameObject().setActive(false);
        // Without this, a timeToCompleteLevel still at its default 0 would drop below zero in
        // update() and report a time-up in an untimed level.
        setEnabled(false);
    }
    isTimeOver() = false;
    isGamePaused() = false;
}

void TimeController::update() {
    // The display shows the value as it stood when the frame began.
    const float t = timeToCompleteLevel;
    if (t >= 0.0f && !isGamePaused()) timeToCompleteLevel -= engine().time().deltaTime();
    // Exactly 0 is not over yet: the next unpaused frame takes it below zero, after which the
    // subtraction stops and the flag blocks a second report.
    if (timeToCompleteLevel < 0.0f && !isTimeOver()) {
        TimeUptext->gameObject().setActive(true);
        TimeUptext->text = "Time's Up You Are Late ";
        auto hud = UIManagerObject::Instance();
        if (profile::PrefsManager::GetGameMode() == profile::rules::kFreeMode) hud->ShowTimeUpAfter(2.0f);
        else hud->ShowLevelFailAfter(2.0f, "Oh no Time up !");
        isTimeOver() = true;
    }
    timecounterText->text = displayText(t);
}

void TimeController::starton_failtime() {
    timeToCompleteLevel = 10.0f;
    isTimeOver() = false;
    isGamePaused() = false;
}

void bindTimerOperations(engine::Operations& ops) {
    ops.type<TimeController>("TimeController").op("starton_failtime", &TimeController::starton_failtime);
    ops.type<CounterUp>("CounterUp").op("GetTimeForEvent", &CounterUp::GetTimeForEvent);
}

} // namespace level
