#pragma once
// The level countdown. It runs on the scaled clock, so it stands still whenever the game is paused by a
// time scale of 0, and it reports the time-up to the HUD once per run.
#include "engine/engine.h"
#include "engine/ui.h"
#include "profile/generic_instance.h"

#include <string>

namespace engine {
class Operations;
}

namespace level {

class TimeController : public profile::GenericInstance<TimeController> {
public:
    // The countdown display; its parent object is the countdown panel.
    engine::Ref<engine::Text> timecounterText;
    engine::Ref<engine::Text> TimeUptext;
    // Seconds left; the level intro writes it before the countdown starts.
    float timeToCompleteLevel = 0.0f;
    // Length of a free-mode run in seconds.
    int timeForFreeCoin = 300;
    // Index of the level played (stored level - 1; 0 for a stored level beyond the last).
    int remainder = 0;

    // Class-wide flags: the time-up has been reported; the countdown holds.
    static bool& isTimeOver();
    static bool& isGamePaused();

    void start() override;
    void update() override;

    // Runs the countdown again with 10 s; a second time-up is reported when they are gone.
    void starton_failtime();

    // "MM:SS" as the countdown shows `seconds` (minutes are not capped, a leading "0" is always written).
    static std::string displayText(float seconds);

private:
    struct Flags {
        bool isTimeOver = false;
        bool isGamePaused = false;
    };
};

} // namespace level
