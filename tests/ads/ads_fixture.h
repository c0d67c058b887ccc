#pragma once
// An engine with the analytics sink, the reward dispatcher and the ad side's operations, and helpers to
// set how the two simulated networks answer and to read what the game reported.
#include "engine_fixture.h"

#include "ads/operations.h"
#include "engine/application.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/analytics_sdk/recorder.h"
#include "platform/device/toast.h"
#include "profile/operations.h"
#include "profile/prefs_manager.h"
#include "rewards/adjust_custom_event.h"
#include "rewards/data_gf.h"
#include "rewards/firebasecall.h"
#include "rewards/operations.h"

#include <functional>
#include <string>
#include <vector>

namespace ads_test {

// The reward code the tests request: 500 coins a grant, so the coins count the grants.
constexpr int kCoinsCode = 2;
constexpr int kCoinsPerGrant = 500;

struct Reported {
    std::string name;
    double gameTime = 0.0;
    double realTime = 0.0;
};

class AdsTest : public testing_support::EngineTest {
protected:
    AdsTest() { boot(); }

    // A fresh game on a fresh engine.
    void reboot() {
        restart();
        boot();
    }

    void boot() {
        auto& ops = engine().operations();
        profile::registerOperations(ops);
        rewards::registerOperations(ops);
        ads::registerOperations(ops);
        engine().service<engine::Application>().setInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        place<rewards::firebasecall>("firebase");
        place<rewards::AdjustCustomEvent>("adjust");
        engine().service<platform::GameAnalytics>().initialize();
        rewards::Data_GF::AdType() = kCoinsCode;
        profile::PrefsManager::SetCoinsValue(0);
        stepFrames(2); // the sink's dependency answer
    }

    // A component configured before it wakes, as scene data is.
    template <class T>
    T& place(const std::string& name, const std::function<void(T&)>& configure = {}) {
        auto& obj = engine().createObject(name);
        obj.setActive(false);
        auto& c = obj.addComponent<T>();
        if (configure) configure(c);
        obj.setActive(true);
        return c;
    }

    platform::ironsource::IronSourceSdk& ironSource() { return engine().service<platform::ironsource::IronSourceSdk>(); }
    platform::admob::AdMobSdk& admob() { return engine().service<platform::admob::AdMobSdk>(); }
    platform::AnalyticsRecorder& recorder() { return engine().service<platform::AnalyticsRecorder>(); }

    static platform::admob::UnitBehaviour answers(bool fill, platform::admob::Outcome outcome = platform::admob::Outcome::Complete) {
        platform::admob::UnitBehaviour b;
        b.fill = fill;
        b.outcome = outcome;
        return b;
    }
    void ironSourceAnswers(platform::ironsource::AdFormat format, platform::admob::UnitBehaviour b) {
        ironSource().setBehaviour(format, b);
    }

    int grants() const { return profile::PrefsManager::GetCoinsValue() / kCoinsPerGrant; }

    // Named events of a service since `since` (kind "event" for firebase, "ad" for GameAnalytics...).
    std::vector<Reported> reported(std::string_view service, std::string_view kind, std::size_t since = 0) {
        std::vector<Reported> out;
        for (const auto& e : recorder().since(since))
            if (e.service == service && e.kind == kind) out.push_back({e.name, e.gameTime, e.realTime});
        return out;
    }
    std::vector<std::string> names(std::string_view service, std::string_view kind, std::size_t since = 0) {
        std::vector<std::string> out;
        for (const auto& r : reported(service, kind, since)) out.push_back(r.name);
        return out;
    }
    std::vector<std::string> events(std::size_t since = 0) { return names("firebase", "event", since); }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        const auto& shown = engine().service<platform::device::ToastPlugin>().shown();
        for (std::size_t i = shown.first(); i < shown.next(); ++i) out.push_back(shown.find(i)->text);
        return out;
    }
};

} // namespace ads_test
