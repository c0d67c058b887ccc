/*
 * Holds the pending reward code and its argument in engine-wide storage, and assembles the nested
 * parameter sets the game reports about levels, screens, ads and errors. Each hook builds its set
 * locally and moves it into one shared recording helper. The hooks are static and reach the engine
 * through its current instance, so they need no live component.
 */
#include "rewards/data_gf.h"

#include "platform/analytics_sdk/recorder.h"

namespace rewards {

namespace {
struct Reward {
    int adType = 0;
    int id = 0;
};

void recordParameters(std::string hook, platform::EventFields parameters) {
    engine::Engine::current().service<platform::AnalyticsRecorder>().record("game", "parameters", std::move(hook),
                                                                            std::move(parameters));
}
} // namespace

// Returns a reference into the engine's storage, so a requester stores a code by assigning to the
// call.
int& Data_GF::AdType() { return engine::Engine::current().statics<Reward>().adType; }
int& Data_GF::ID() { return engine::Engine::current().statics<Reward>().id; }

void Data_GF::start() { engine().scenes().dontDestroyOnLoad(gameObject()); }

void Data_GF::SendCompleteEvent(int currentLevel, int currentPlayer, int mode, const std::string& Time) {
    platform::EventFields level = platform::EventFields::object();
    level["TigerIndex"] = currentPlayer;
    // The trailing space in this key is part of the recorded name; readers of the set must use it
    // too.
    level["Time "] = Time;
    platform::EventFields byLevel = platform::EventFields::object();
    // Built from the inside out: the level's values are moved into the level entry, which is then
    // moved under the mode.
    byLevel["LevelNo " + std::to_string(currentLevel)] = std::move(level);
    platform::EventFields set = platform::EventFields::object();
    // Modes count from 0 here and from 1 in the report, so 0 becomes "Mode 1". Widening before the
    // addition keeps the largest int from overflowing.
    set["Mode " + std::to_string(static_cast<long long>(mode) + 1)] = std::move(byLevel);
    recordParameters("SendCompleteEvent", std::move(set));
}

void Data_GF::SendFailEvent(int currentLevel, const std::string& levelFailReason) {
    platform::EventFields reason = platform::EventFields::object();
    reason["Reason " + levelFailReason] = "";
    platform::EventFields set = platform::EventFields::object();
    set["LevelNo " + std::to_string(currentLevel)] = std::move(reason);
    recordParameters("SendFailEvent", std::move(set));
}

void Data_GF::SendScreenName(const std::string& currentScene) {
    recordParameters("SendScreenName", {{"Screen", currentScene}});
}

void Data_GF::SendImpressionName(const std::string& AdType, const std::string& Status) {
    engine::Engine::current().log().debug(AdType + " " + Status);
    platform::EventFields set = platform::EventFields::object();
    // Inside this function AdType is the text parameter, which hides the static reward code
    // accessor of the same name.
    set[AdType] = Status;
    recordParameters("SendImpressionName", std::move(set));
}

void Data_GF::SendExcaptionName(const std::string& PlaceName, const std::string& Name) {
    platform::EventFields set = platform::EventFields::object();
    set[PlaceName] = Name;
    recordParameters("SendExcaptionName", std::move(set));
}

} // namespace rewards
