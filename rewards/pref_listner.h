#pragma once
// The statistics bridge: reports every loaded scene to the publisher's native statistics library and keeps
// one flag in that library's own preference store. It touches nothing else of the game.
//
// PrefListner and AppPreferences are static classes whose fields are set up on their first use (any call),
// as class initialisers do: PrefListner's first use also makes sure the library's store holds
// "isSavedStatistis" = 1. UseOfPrefListner is the scene component that starts the bridge.
#include "engine/engine.h"
#include "platform/analytics_sdk/statistics_library.h"

#include <cstdint>
#include <string>

namespace rewards {

class PrefListner {
public:
    static constexpr const char* kSavedKey = "isSavedStatistis";

    // Reports the active scene to the library, then reports each later scene load the same way.
    static void StartListening();
    // Asks the library for its handler.
    static void SetHandler();
    static void UpdateWaitTime(std::int64_t waitTime);
    // Scene-loaded handler: reports the scene active now.
    static void OnLevelFinishedLoading(engine::Scene& scene, engine::LoadSceneMode mode);
    // Both "-2": the game hands the library no level data.
    static std::string getLoadedLevel();
    static std::string getUnlockedLevels();
    // Nothing to save: the library keeps its own statistics.
    static void SaveStatistics();

    // The class fields, set up on first use.
    static const std::string& appId();
    static const platform::JavaObject& libraryInitializer();
    static const platform::JavaObject& mActivity();
};

class AppPreferences {
public:
    // The library store's "getInt" / "putInt" / "apply".
    static int GetInt(const std::string& key, int value);
    static void SetInt(const std::string& key, int value);
    static void Save();

    // The library store's shared instance, set up on first use.
    static const platform::JavaObject& appPreferences();
};

class UseOfPrefListner : public engine::Component {
public:
    // Survives scene loads, starts the bridge, and sends the wait time and handler requests at 1, 2 and 3 s.
    void awake() override;
    // PrefListner::SetHandler().
    void SetHandler();
    // PrefListner::UpdateWaitTime(2300), then SetHandler().
    void SetWaitTimer();
};

} // namespace rewards
