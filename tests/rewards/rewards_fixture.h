/*
 * Gives each test an engine that already knows the rewards operations, plus short ways to reach
 * the analytics services and search the log. The services are looked up on every call, so they
 * follow the current engine after a restart.
 */
#pragma once
// An engine with the analytics layer's operations registered, and helpers to place its components.
#include "engine_fixture.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/analytics_sdk/recorder.h"
#include "rewards/operations.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class RewardsTest : public EngineTest {
protected:
    RewardsTest() { rewards::registerOperations(engine().operations()); }

    // The new engine starts without the operations, so a bare restart() would lose them.
    void restartGame() {
        restart();
        rewards::registerOperations(engine().operations());
    }

    platform::AnalyticsRecorder& recorder() { return engine().service<platform::AnalyticsRecorder>(); }
    platform::FirebaseAnalytics& firebase() { return engine().service<platform::FirebaseAnalytics>(); }
    platform::GameAnalytics& ga() { return engine().service<platform::GameAnalytics>(); }

    // Matches whole lines at Debug level only.
    bool hasDebugLine(std::string_view text) const {
        for (const auto& l : engine_->log().lines())
            if (l.level == engine::LogLevel::Debug && l.text == text) return true;
        return false;
    }
};

} // namespace testing_support
