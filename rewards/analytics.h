#pragma once
// The game's analytics vocabulary and the helpers every subsystem uses to report: level names for both
// analytics services, the named-event send that tolerates a missing sink, and the report of a guarded step
// that failed (a warning-severity error event whose message is the step's prefix and the failure's text).
#include "platform/analytics_sdk/game_analytics.h"

#include <exception>
#include <string>
#include <string_view>

namespace rewards {

// "Mode 1 Level 22": the progression name of a level.
std::string progressionName(int levelMode, int level);
// "Start_Mode_1_Level_22", "Complete_Mode_...", "Failed_Mode_...": the named events of a level's outcome.
std::string startLevelEventName(int levelMode, int level);
std::string completeLevelEventName(int levelMode, int level);
std::string failedLevelEventName(int levelMode, int level);
// "Rewarded_" + what + "_Requested" / "_Done".
std::string rewardedRequestedName(std::string_view what);
std::string rewardedDoneName(std::string_view what);
// "RateUs_Stars_" + stars.
std::string rateUsStarsName(int stars);

// Sends `name` through the analytics sink when there is one; false when it was dropped for want of one.
bool sendEvent(std::string_view name);
// A progression event of the level, named by progressionName().
void sendProgression(platform::GAProgressionStatus status, int levelMode, int level);

// Reports a failed guarded step: error event of severity Warning with `prefix` + `text`, and a warning
// line in the log. The prefix carries its own separator ("StartElasticAttack_EndSlomo_").
void reportStepFailure(std::string_view prefix, std::string_view text);
// As above with the exception's text.
void reportStepFailure(std::string_view prefix, const std::exception& e);

// Runs `step`; a failure is reported with `prefix` and play goes on. Returns true when the step completed.
template <class F>
bool guardedStep(std::string_view prefix, F&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        reportStepFailure(prefix, e);
    } catch (...) {
        reportStepFailure(prefix, "unknown exception");
    }
    return false;
}

} // namespace rewards
