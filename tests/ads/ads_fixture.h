#pragma once
// An engine with the analytics sink, the revenue reporter and the AdMob side of the ads in place: the
// mediation manager with a chosen number of ad units per format, each handler on a child object that starts
// disabled, as the scene holds them. A granted reward pays coins, so grants can be counted.
#include "engine_fixture.h"

#include "ads/ads_mediator_manager_zr.h"
#include "ads/operations.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "platform/analytics_sdk/recorder.h"
#include "profile/operations.h"
#include "profile/prefs_manager.h"
#include "rewards/adjust_custom_event.h"
#include "rewards/data_gf.h"
#include "rewards/firebasecall.h"
#include "rewards/operations.h"
#include "rewards/reward_codes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ads_test {

using platform::admob::AdFormat;
using platform::admob::AdMobSdk;
using platform::admob::UnitBehaviour;

struct Units {
    int banner = 1, rect = 1, inter = 1, rewarded = 1, rewardedInter = 1;
    int extraHandlers = 0; // handlers beyond each identifier list; fewer than the list when negative
};

class AdsTest : public testing_support::EngineTest {
protected:
    static constexpr int kCoinsPerGrant = 500;

    AdsTest() { setUpGame(); }

    // A fresh start of the game on the same data (the coins earned stay).
    void restartGame() {
        restart();
        setUpGame();
    }

    void setUpGame() {
        profile::registerOperations(engine().operations());
        rewards::registerOperations(engine().operations());
        ads::registerOperations(engine().operations());
        engine().createObject("firebasecall").addComponent<rewards::firebasecall>();
        engine().createObject("AdjustCustomEvent").addComponent<rewards::AdjustCustomEvent>();
        rewards::Data_GF::AdType() = rewards::codes::kCoins500;
        stepFrames(2); // the sink's dependency check
    }

    AdMobSdk& sdk() { return engine().service<AdMobSdk>(); }

    // The tests' own accounts, of the forms the build's settings take (the game has none built in).
    static constexpr const char* kAppKey = "0a1b2c3d4";
    static constexpr const char* kTestDeviceId = "0123456789ABCDEF0123456789ABCDEF";
    static std::string appOpenUnit() { return unitId('6', 0); }

    // A unit identifier of the documented form, distinct per format and index.
    static std::string unitId(char format, int index) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "ca-app-pub-000000000000000%c/00000000%02d", format, index);
        return buf;
    }

    ads::AdsMediatorManagerZR& placeManager(Units u = {}) {
        auto& root = engine().createObject("AdsMediatorManagerZR");
        root.setActive(false);
        auto& m = root.addComponent<ads::AdsMediatorManagerZR>();
        auto ids = [](char f, int n) {
            std::vector<std::string> out;
            for (int k = 0; k < n; ++k) out.push_back(unitId(f, k));
            return out;
        };
        m.bannerAdUnitIds = ids('1', u.banner);
        m.RectbannerAdUnitIds = ids('2', u.rect);
        m.interstitalAdUnitIds = ids('3', u.inter);
        m.rewardAdUnitIds = ids('4', u.rewarded);
        m.rewardInterstitialAdUnitIds = ids('5', u.rewardedInter);
        addHandlers(root, "SmallBanner", u.banner + u.extraHandlers, m.bannerHandlers);
        addHandlers(root, "RectBanner", u.rect + u.extraHandlers, m.RectbannerHandlers);
        addHandlers(root, "Interstitial", u.inter + u.extraHandlers, m.interHandlers);
        addHandlers(root, "Rewarded", u.rewarded + u.extraHandlers, m.rewardedHandlers);
        addHandlers(root, "RewardedInter", u.rewardedInter + u.extraHandlers, m.RewardedInderstitialHandlers);
        root.setActive(true);
        return m;
    }

    // Sets how unit `index` of `format` answers (identifiers as placeManager makes them).
    void setUnit(AdFormat format, int index, UnitBehaviour b) {
        const char f = format == AdFormat::Banner ? '1'
                       : format == AdFormat::Interstitial ? '3'
                       : format == AdFormat::Rewarded ? '4' : '5';
        sdk().setUnitBehaviour(format, unitId(f, index), b);
    }
    static UnitBehaviour empty() {
        UnitBehaviour b;
        b.fill = false;
        return b;
    }

    int loadsOf(AdFormat format, const std::string& unit) const {
        int n = 0;
        for (const auto& l : engine_->service<AdMobSdk>().loads()) n += l.format == format && l.adUnitId == unit;
        return n;
    }
    int grants() const { return profile::PrefsManager::GetCoinsValue() / kCoinsPerGrant; }
    std::vector<std::string> firebaseEvents() const {
        return engine_->service<platform::FirebaseAnalytics>().eventNames();
    }
    bool sent(const std::string& name) const {
        const auto names = firebaseEvents();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The impression notes ({AdType: Status}) the manager passed on, in order.
    std::vector<std::string> impressions() const {
        std::vector<std::string> out;
        for (const auto& e : engine_->service<platform::AnalyticsRecorder>().of("game", "parameters"))
            if (e.name == "SendImpressionName")
                for (const auto& [k, v] : e.fields.items()) out.push_back(k + " " + v.get<std::string>());
        return out;
    }
    std::vector<std::string> gaAdPlacements() const {
        std::vector<std::string> out;
        for (const auto& e : engine_->service<platform::AnalyticsRecorder>().of("gameanalytics", "ad"))
            out.push_back(e.name);
        return out;
    }

private:
    template <class H>
    void addHandlers(engine::GameObject& root, const std::string& name, int n, std::vector<engine::Ref<H>>& into) {
        for (int k = 0; k < n; ++k) {
            auto& obj = engine().createObject(name + std::to_string(k), &root.transform());
            auto& h = obj.addComponent<H>();
            h.setEnabled(false);
            into.push_back(&h);
        }
    }
};

} // namespace ads_test
