// App-open ads at cold start and on returning to the foreground, their paid reports, and the consent check.
#include "is_fixture.h"

#include "ads/ad_keys.h"
#include "ads/app_open_ad_manager.h"
#include "ads/ump_manager.h"
#include "menus/app_open_link.h"

#include <gmock/gmock.h>

namespace {

using ads::AppOpenAdLauncher;
using ads::AppOpenAdManager;
using platform::admob::AdFormat;
using testing::ElementsAre;

// Runs the app-open ads through a simulated network and reads the result from the shared manager's
// flags and the network's counts of loads and shows. Placing the launcher starts the first load.
// An ad that lands while isFirstShow is still false shows at once; one that lands after the flag
// is set is held until the app returns from the background. Tests therefore set the network's
// answers before placing the launcher, and set the flag themselves when they want an ad held. The
// last two tests cover the reports of paid ads and the consent form.
class AppOpenTest : public ads_test::IsAdsTest {
protected:
    void launch(double latency, double showSeconds = 1.0) {
        auto b = answers(true);
        b.latency = latency;
        b.showSeconds = showSeconds;
        admob().setBehaviour(AdFormat::AppOpen, b);
        placeLauncher();
    }
    AppOpenAdManager& manager() { return AppOpenAdManager::Instance(); }
    int shows() { return admob().shows(AdFormat::AppOpen); }
    // Counts requests and not successes: a load that fails or is still in flight is included,
    // which the tests on foreground returns rely on.
    int loads() {
        int n = 0;
        for (const auto& l : admob().loads()) n += l.format == AdFormat::AppOpen;
        return n;
    }
    // Frames run on both sides of the change so that the pause and the return are each processed;
    // callers check for the resulting show or load straight afterwards.
    void backgroundAndBack() {
        auto& app = engine().service<engine::Application>();
        app.pause(true);
        stepFrames(2);
        app.pause(false);
        stepFrames(3);
    }
};

TEST_F(AppOpenTest, AFastNetworkShowsTheFirstAdAsSoonAsItLoadsAndLaterLoadsWait) {
    launch(0.3);
    EXPECT_EQ(menus::appOpenAdManager(), &manager()) << "the splash finds it";
    stepSeconds(0.6);
    EXPECT_EQ(shows(), 1);
    EXPECT_TRUE(manager().isShowingAd);
    EXPECT_TRUE(manager().isFirstShow());
    // The ad lands at about 0.3 s and stays up for 1 s, so by 2.1 s it has closed and its
    // successor, another 0.3 s away, is held.
    stepSeconds(1.5); // closed; the next one loads
    EXPECT_FALSE(manager().isShowingAd);
    EXPECT_TRUE(manager().IsAdAvailable());
    stepSeconds(3.0);
    EXPECT_EQ(shows(), 1) << "later loads do not show by themselves";
    EXPECT_EQ(loads(), 2);
}

TEST_F(AppOpenTest, AnAdLaterThanTheSplashIsHeldAndShownAtTheNextForeground) {
    launch(5.0);
    stepSeconds(1.0);
    EXPECT_FALSE(manager().IsAdAvailable());
    // Set while the load is still in flight, so the ad landing at about 5 s finds the first show
    // already given up and is kept.
    menus::appOpenAdManager()->setIsFirstShow(true); // the splash gives up
    stepSeconds(5.0);
    EXPECT_TRUE(manager().IsAdAvailable());
    EXPECT_EQ(shows(), 0);
    backgroundAndBack();
    EXPECT_EQ(shows(), 1);
}

TEST_F(AppOpenTest, TheForegroundWhileAnAdIsOnScreenShowsNoSecondOne) {
    // Five seconds on screen keeps the ad up through the whole test, which ends before 2 s.
    launch(0.3, 5.0);
    stepSeconds(0.6);
    ASSERT_TRUE(manager().isShowingAd);
    const int loadsBefore = loads();
    backgroundAndBack();
    stepSeconds(1.0);
    EXPECT_EQ(shows(), 1);
    EXPECT_EQ(loads(), loadsBefore) << "nor loads one";
}

TEST_F(AppOpenTest, TheForegroundWithNoAdLoadsOneAndShowsNothing) {
    auto none = answers(false);
    none.error = "No fill.";
    admob().setBehaviour(AdFormat::AppOpen, none);
    placeLauncher();
    stepSeconds(1.0);
    EXPECT_FALSE(manager().IsAdAvailable());
    // A failed load has to clear this flag as well, leaving the manager idle until the next return
    // to the foreground.
    EXPECT_FALSE(manager().isRequesting);
    bool logged = false;
    for (const auto& l : engine().log().lines())
        if (l.text == "Failed to load AOA id: " + ads::maskedId(appOpenUnit()) + ". Reason: No fill.")
            logged = true;
    EXPECT_TRUE(logged) << "the failure names the unit, masked, and the reason";
    // Without this the ad loaded below would count as the first one and show as soon as it landed.
    manager().setIsFirstShow(true); // the splash has given up on it by now

    admob().setBehaviour(AdFormat::AppOpen, answers(true));
    backgroundAndBack();
    // The failed first load plus the one started by the return.
    EXPECT_EQ(loads(), 2);
    EXPECT_TRUE(manager().isRequesting);
    stepSeconds(1.0);
    EXPECT_TRUE(manager().IsAdAvailable());
    // The return that found no ad only starts a load; the ad that comes of it stays held.
    EXPECT_EQ(shows(), 0);
}

// Two loads in flight (a return to the foreground while the first one loads): the ad landing second replaces
// the one held, which is destroyed so that it can neither show nor report any more.
TEST_F(AppOpenTest, ASecondLoadLandingWhileAnAdIsHeldDestroysTheOlderOne) {
    launch(1.0);
    // Timeline: the first load starts at 0 and lands at about 1.0 s; the return at about 0.5 s
    // starts a second, landing at about 1.5 s. The checks fall near 1.3 s and 1.9 s, one after
    // each landing.
    manager().setIsFirstShow(true); // held when it lands, not shown
    stepSeconds(0.5);
    backgroundAndBack(); // no ad held yet: a second load
    ASSERT_EQ(loads(), 2);
    stepSeconds(0.7);
    ASSERT_TRUE(manager().IsAdAvailable()) << "the first has landed";
    // Keeps hold of the first ad so that it can still be questioned after the manager has swapped
    // it for the second.
    const auto older = manager().ad;
    stepSeconds(0.6);
    ASSERT_NE(manager().ad, older) << "the second has landed";
    EXPECT_FALSE(older->canShowAd());
    backgroundAndBack();
    ASSERT_EQ(admob().onScreen().size(), 1u);
    EXPECT_EQ(admob().onScreen()[0].id, manager().ad->id()) << "the newer one shows";
}

TEST_F(AppOpenTest, ASecondLauncherRemovesItselfAndTheNetworkStartsOnce) {
    launch(0.3);
    // Held through a Ref, which turns false once the object is destroyed; a plain reference would
    // dangle after the launcher removes itself.
    engine::Ref<AppOpenAdLauncher> second(&placeLauncher("second"));
    stepFrames(2);
    EXPECT_FALSE(static_cast<bool>(second));
    EXPECT_TRUE(static_cast<bool>(AppOpenAdLauncher::instance()));
    stepSeconds(2.0);
    EXPECT_EQ(loads(), 2) << "one first load and one after the close";
}

TEST_F(AppOpenTest, PaidAdsReportAnImpressionOnceFirebaseIsReadyAndRevenueAlways) {
    auto paid = answers(true);
    paid.paidMicros = 1234;
    for (bool firebaseReady : {true, false}) {
        reboot();
        // Must follow the reboot, which brings a fresh engine and network, and precede the
        // launcher, whose first load uses it.
        admob().setBehaviour(AdFormat::AppOpen, paid);
        rewards::firebasecall::Instance()->firebaseInitialized = firebaseReady;
        // Marks the recorder's position before the launch, so the entries read back belong to this
        // run.
        const std::size_t mark = recorder().next();
        placeLauncher();
        stepSeconds(0.8);
        std::vector<platform::RecordedEvent> impressions;
        for (const auto& e : recorder().since(mark))
            if (e.name == "ad_impression") impressions.push_back(e);
        ASSERT_EQ(impressions.size(), firebaseReady ? 1u : 0u);
        if (firebaseReady) {
            const auto& p = impressions[0].fields["parameters"];
            std::vector<std::string> keys;
            for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
            // The order is checked along with the names, and it is not alphabetical, so the
            // parameters have to keep the order in which they were added.
            EXPECT_THAT(keys, ElementsAre("ad_platform", "ad_source", "ad_unit_name", "ad_format", "value", "currency"));
            EXPECT_EQ(p["ad_platform"], "admob");
            EXPECT_EQ(p["ad_source"], "admob");
            EXPECT_EQ(p["ad_unit_name"], appOpenUnit());
            EXPECT_EQ(p["ad_format"], "Admob_AppOpen");
            // The network pays in millionths: 1234 / 1,000,000 = 0.001234.
            EXPECT_DOUBLE_EQ(p["value"].get<double>(), 0.001234);
            EXPECT_EQ(p["currency"], "USD");
        }
        const auto revenue = reported("adjust", "ad_revenue", mark);
        ASSERT_EQ(revenue.size(), 1u) << "the revenue goes out either way";
        EXPECT_EQ(revenue[0].name, "admob_sdk");
    }
}

TEST_F(AppOpenTest, ConsentIsAskedOnlyWhenRequiredAndErrorsEndTheSequence) {
    struct Case {
        bool inEea;
        std::string updateError, loadError;
        int formsShown;
        bool formKept;
    };
    // An update error ends the sequence before a form is loaded and a load error leaves none to
    // keep, so both give zero shown and no form. In the first row the form is shown and one is
    // still kept, because another is loaded after the show.
    const std::vector<Case> cases = {
        {true, "", "", 1, true},
        {false, "", "", 0, true}, // not required: loaded and kept, not shown
        {true, "no network", "", 0, false},
        {true, "", "form broken", 0, false},
    };
    for (const Case& c : cases) {
        reboot();
        platform::admob::ConsentBehaviour b;
        b.inEea = c.inEea;
        b.deviceHashedId = "0000AAAA"; // not the listed test device: the debug setting does not move it
        b.updateError = c.updateError;
        b.loadError = c.loadError;
        admob().setConsentBehaviour(b);
        // The test device is set in the configuring callback, so it is in place before the object
        // wakes and asks for consent.
        auto& ump = place<ads::UmpManager>("UmpManager", [](ads::UmpManager& m) { m.testDeviceHashedId = kTestDeviceId; });
        stepSeconds(2.0);
        EXPECT_EQ(admob().consentFormsShown(), c.formsShown) << c.inEea << c.updateError << c.loadError;
        EXPECT_EQ(ump._consentForm != nullptr, c.formKept);
    }

    // The listed test device is placed in the EEA and asked.
    reboot();
    platform::admob::ConsentBehaviour listed;
    // The device is outside the EEA, as in the second row above, but its identifier matches the
    // listed one, and that alone turns zero forms into one.
    listed.inEea = false;
    listed.deviceHashedId = kTestDeviceId;
    admob().setConsentBehaviour(listed);
    place<ads::UmpManager>("UmpManager", [](ads::UmpManager& m) { m.testDeviceHashedId = kTestDeviceId; });
    stepSeconds(2.0);
    EXPECT_EQ(admob().consentFormsShown(), 1);
    // Extra time for the follow-up form to load, so a second showing would be caught here.
    stepSeconds(3.0);
    EXPECT_EQ(admob().consentFormsShown(), 1) << "the form loaded after the show is kept, not shown";
}

} // namespace
