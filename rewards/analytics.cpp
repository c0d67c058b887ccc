/*
 * Builds the names of the game's analytics events and passes them on to the services. Named events
 * go through the registered sink, while level progressions and step failures go straight to the
 * game analytics service. The name builders only join text, so both routes depend on the exact
 * spelling used here.
 */
#include "rewards/analytics.h"

#include "engine/engine.h"
#include "rewards/firebasecall.h"

namespace rewards {

namespace {
std::string levelEvent(std::string_view outcome, int levelMode, int level) {
    return std::string(outcome) + "_Mode_" + std::to_string(levelMode) + "_Level_" + std::to_string(level);
}
} // namespace

std::string progressionName(int levelMode, int level) {
    return "Mode " + std::to_string(levelMode) + " Level " + std::to_string(level);
}

std::string startLevelEventName(int levelMode, int level) { return levelEvent("Start", levelMode, level); }
std::string completeLevelEventName(int levelMode, int level) { return levelEvent("Complete", levelMode, level); }
std::string failedLevelEventName(int levelMode, int level) { return levelEvent("Failed", levelMode, level); }

std::string rewardedRequestedName(std::string_view what) { return "Rewarded_" + std::string(what) + "_Requested"; }
std::string rewardedDoneName(std::string_view what) { return "Rewarded_" + std::string(what) + "_Done"; }
std::string rateUsStarsName(int stars) { return "RateUs_Stars_" + std::to_string(stars); }

// True means the sink received the name, not that the service logged it: a sink that is not yet
// initialized only writes a debug line.
bool sendEvent(std::string_view name) {
    auto sink = firebasecall::Instance();
    if (!sink) return false;
    sink->Event(std::string(name));
    return true;
}

void sendProgression(platform::GAProgressionStatus status, int levelMode, int level) {
    engine::Engine::current().service<platform::GameAnalytics>().newProgressionEvent(status,
                                                                                    progressionName(levelMode, level));
}

void reportStepFailure(std::string_view prefix, std::string_view text) {
    auto& e = engine::Engine::current();
    // One string serves both the log line and the error event, so the two can be matched. The
    // prefix "Load_" with the text "timeout" gives "Load_timeout".
    std::string message = std::string(prefix) + std::string(text);
    e.log().warning(message);
    e.service<platform::GameAnalytics>().newErrorEvent(platform::GAErrorSeverity::Warning, message);
}

// The text from what() is copied into the message during this call, so nothing refers to the
// exception afterwards.
void reportStepFailure(std::string_view prefix, const std::exception& e) { reportStepFailure(prefix, e.what()); }

} // namespace rewards
