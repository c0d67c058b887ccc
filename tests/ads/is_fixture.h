#pragma once
// The ad side with the ironSource network too: helpers to set how it answers, and to read what the game
// reported (events with their times, GameAnalytics ad events, toasts).
#include "ads_fixture.h"

#include "ads/ads_manager_is.h"
#include "ads/app_open_ad_manager.h"
#include "engine/application.h"
#include "platform/ads_sdk/ironsource_sdk.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/device/toast.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ads_test {

struct Reported {
    std::string name;
    double gameTime = 0.0;
    double realTime = 0.0;
};

class IsAdsTest : public AdsTest {
protected:
    IsAdsTest() { setUpDevice(); }

    // A fresh game on a fresh engine, with no coins.
    void reboot() {
        restartGame();
        setUpDevice();
    }

    platform::ironsource::IronSourceSdk& ironSource() { return engine().service<platform::ironsource::IronSourceSdk>(); }
    platform::admob::AdMobSdk& admob() { return engine().service<platform::admob::AdMobSdk>(); }
    platform::AnalyticsRecorder& recorder() { return engine().service<platform::AnalyticsRecorder>(); }

    // The ironSource manager on the test key, configured further by `configure` before it wakes.
    ads::AdsManager_IS& placeIronSource(const std::string& name = "AdsManager_IS",
                                        const std::function<void(ads::AdsManager_IS&)>& configure = {}) {
        return place<ads::AdsManager_IS>(name, [&](ads::AdsManager_IS& m) {
            m.androidAppKey = kAppKey;
            if (configure) configure(m);
        });
    }
    // The app-open launcher, its shared manager on the test unit.
    ads::AppOpenAdLauncher& placeLauncher(const std::string& name = "AppOpenAdLauncher") {
        ads::AppOpenAdManager::Instance().ID_ANDROID = appOpenUnit();
        return place<ads::AppOpenAdLauncher>(name);
    }

    static UnitBehaviour answers(bool fill, platform::admob::Outcome outcome = platform::admob::Outcome::Complete) {
        UnitBehaviour b;
        b.fill = fill;
        b.outcome = outcome;
        return b;
    }
    void ironSourceAnswers(platform::ironsource::AdFormat format, UnitBehaviour b) { ironSource().setBehaviour(format, b); }

    // Recorded entries of a service and kind since index `since`.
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

private:
    void setUpDevice() {
        engine().service<engine::Application>().setInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        engine().service<platform::GameAnalytics>().initialize();
        profile::PrefsManager::SetCoinsValue(0);
    }
};

} // namespace ads_test
