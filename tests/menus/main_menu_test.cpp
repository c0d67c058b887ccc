// The main menu, its settings and the rate-us flow on a small menu scene: memory-based quality, sound,
// the daily prizes, the privacy question, the mode buttons, the pages it opens, and the store review.
#include "menus/main_menu_manager.h"

#include "ads/ads_manager_is.h"
#include "ads/ads_mediator_manager_zr.h"
#include "ads/operations.h"

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/ui.h"
#include "menus/main_menu_live_positions.h"
#include "menus/rate_us.h"
#include "menus_fixture.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "platform/locomotion/ai_walker.h"
#include "platform/store/store_review.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"
#include "rewards/firebasecall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using menus::MainMenuManager;
using profile::PrefsManager;
using platform::store::ReviewErrorCode;

// Fixture whose menu scene is rebuilt on each entry. The raw pointer `menu` is set again by
// buildMenu, so one taken before a reload belongs to the previous scene, while `music` and
// `effects` are set just when the sound objects are made.
class MainMenuTest : public testing_support::MenusTest {
protected:
    MainMenuTest() {
        // Registration order gives the build indexes the tests rely on: enterMenu loads index 0,
        // and the low-memory test loads the gameplay scene as index 1. The lambda captures the
        // fixture because the builder writes its pointers.
        engine().scenes().addToBuild("MenuScene", [this](engine::Scene& s) { buildMenu(s); });
        engine().scenes().addToBuild("Gameplay", [](engine::Scene& s) { s.createObject("level"); });
    }

    engine::GameObject& panel(engine::Scene& s, const char* name, bool shown = false) {
        auto& o = s.createObject(name);
        o.setActive(shown);
        return o;
    }

    void buildMenu(engine::Scene& s) {
        // A later entry finds the SoundManager of the first one still registered and skips this
        // block, so there is one manager and the click count in `effects` carries on across
        // entries. The analytics sink is made here too, ahead of the sounds.
        if (withSound && !profile::SoundManager::Instance()) {
            s.createObject("firebasecall").addComponent<rewards::firebasecall>();
            auto& sm = s.createObject("SoundManager");
            // Switched off while the tag, the two sources and the clips are put in place, so that
            // the manager wakes with everything linked. The music source sits on the manager
            // itself and the effects source on its child "resource".
            sm.setActive(false);
            sm.setTag("SoundManager");
            music = &sm.addComponent<engine::AudioSource>();
            effects = &s.createObject("resource", &sm.transform()).addComponent<engine::AudioSource>();
            auto& sounds = sm.addComponent<profile::SoundManager>();
            sounds.click = engine::makeClip("click", 0.1f);
            sounds.menuSound = engine::makeClip("menu", 60.0f);
            sm.setActive(true);
        }
        auto& o = s.createObject("MainMenu");
        // The menu must be asleep until its panels are linked, because its start-up already uses
        // them: it sets a quality mark, the slider, the coin text and the privacy dialog.
        o.setActive(false);
        menu = &o.addComponent<MainMenuManager>();
        menu->ExitDialog = panel(s, "ExitDialog");
        menu->settingPannel = panel(s, "settingPannel");
        // Modes is the one panel that begins visible, so a test that expects it hidden sees a real
        // change, and one that expects it visible proves it was left alone.
        menu->Modes = panel(s, "Modes", true);
        menu->PrivacyDialog = panel(s, "PrivacyDialog");
        menu->ModeSelection = panel(s, "ModeSelection");
        menu->errorOnMode = panel(s, "errorOnMode");
        menu->lMark = panel(s, "lMark");
        menu->MMark = panel(s, "MMark");
        menu->HMark = panel(s, "HMark");
        menu->volume_value = s.createObject("volume").addComponent<engine::Slider>();
        menu->CoinText = s.createObject("coins").addComponent<engine::Text>();
        o.setActive(true);
    }

    // Enters the menu scene and lets its start step run.
    MainMenuManager& enterMenu() {
        engine().scenes().loadScene(0);
        // Loading alone is not enough: the frames let the scene be built, the new menu start and
        // its first update run, and until then `menu` may still be the old pointer or null.
        stepFrames(3);
        return *menu;
    }

    // Counts how often the effects source was started since it was made, so tests compare two
    // readings. It needs the sound objects: with `withSound` off, `effects` stays null.
    int clicks() const { return effects->starts(); }
    std::vector<std::string> events() { return engine().service<platform::FirebaseAnalytics>().eventNames(); }
    // Names of the visible quality marks in the order low, medium, high. Returning a list rather
    // than one name lets a test catch two marks lit at once.
    std::vector<std::string> marks() {
        std::vector<std::string> shown;
        for (auto* m : {menu->lMark.get(), menu->MMark.get(), menu->HMark.get()})
            if (m->activeSelf()) shown.push_back(m->name());
        return shown;
    }

    // Read while the scene is being built, so a test has to clear it before its first enterMenu.
    bool withSound = true;
    MainMenuManager* menu = nullptr;
    engine::AudioSource* music = nullptr;
    engine::AudioSource* effects = nullptr;
};

struct MemoryCase {
    int mb;
    int quality;
    bool fog;
    const char* mark;
};

TEST_F(MainMenuTest, QualityFollowsDeviceMemoryOnEveryEntry) {
    // The sizes sit on both sides of each threshold: 3072 MB is still low and 3073 is medium, 4095
    // is still medium and 4096 is high. Fog goes on just for the high setting.
    const MemoryCase cases[] = {
        {1024, 1, false, "lMark"}, {3072, 1, false, "lMark"}, {3073, 3, false, "MMark"},
        {4095, 3, false, "MMark"}, {4096, 6, true, "HMark"},  {12000, 6, true, "HMark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mb);
        app().setSystemMemorySize(c.mb);
        // Fog is first set to the opposite of the expected value, so a menu that left it untouched
        // would fail the check below.
        app().setFog(!c.fog);
        enterMenu();
        EXPECT_EQ(app().qualityLevel(), c.quality);
        EXPECT_EQ(PrefsManager::GetGameQuality(), c.quality);
        EXPECT_EQ(app().fog(), c.fog);
        EXPECT_THAT(marks(), testing::ElementsAre(c.mark));
    }
}

TEST_F(MainMenuTest, ThePlayersHighChoiceIsReplacedOnALowMemoryDeviceWhenTheMenuComesBack) {
    app().setSystemMemorySize(2048);
    // The choice is stored and applied at once, even on 2048 MB. It lasts through the gameplay
    // scene and is lost on the next menu entry, where the memory rule picks 1 again and overwrites
    // the stored value as well.
    enterMenu().SetGraphicQuality(6);
    EXPECT_EQ(app().qualityLevel(), 6);
    EXPECT_EQ(PrefsManager::GetGameQuality(), 6);
    engine().scenes().loadScene(1);
    stepFrames(2);
    EXPECT_EQ(app().qualityLevel(), 6); // gameplay keeps the choice
    enterMenu();
    EXPECT_EQ(app().qualityLevel(), 1);
    EXPECT_EQ(PrefsManager::GetGameQuality(), 1);
    EXPECT_THAT(marks(), testing::ElementsAre("lMark"));
}

TEST_F(MainMenuTest, QualityButtonsAfterStartAreSilentAndAnUnknownLevelKeepsTheMarks) {
    app().setSystemMemorySize(8192);
    enterMenu();
    const int before = clicks();
    menu->SetGraphicQuality(3);
    EXPECT_THAT(marks(), testing::ElementsAre("MMark"));
    // Level 4 has no mark of its own. It is still stored and applied, and the mark lit by the
    // previous call for level 3 stays.
    menu->SetGraphicQuality(4);
    EXPECT_THAT(marks(), testing::ElementsAre("MMark"));
    EXPECT_EQ(PrefsManager::GetGameQuality(), 4);
    EXPECT_EQ(app().qualityLevel(), 4);
    EXPECT_EQ(clicks(), before);
}

TEST_F(MainMenuTest, StartPlaysMenuMusicAtTheStoredVolumeAndShowsCoins) {
    PrefsManager::SetSound(0.5f);
    PrefsManager::SetCoinsValue(1234);
    enterMenu();
    EXPECT_EQ(MainMenuManager::instance().get(), menu);
    EXPECT_TRUE(menu->isStart);
    ASSERT_TRUE(music->clip());
    EXPECT_EQ(music->clip()->name, "menu");
    // Two separate volumes are checked: the music source has its own level of 0.15, while the
    // listener, which scales everything heard, and the slider take the stored 0.5.
    EXPECT_FLOAT_EQ(music->volume(), 0.15f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.5f);
    EXPECT_FLOAT_EQ(menu->volume_value->value(), 0.5f);
    EXPECT_EQ(app().sleepTimeout(), engine::Application::kNeverSleep);
    EXPECT_EQ(menu->CoinText->text, "1234");
    // The stored value is changed behind the menu's back, with no call on it. One frame later the
    // label must follow, so the text is refreshed while the menu runs and not just at start.
    PrefsManager::SetCoinsValue(99);
    stepFrames(1);
    EXPECT_EQ(menu->CoinText->text, "99");
}

TEST_F(MainMenuTest, SliderSetsMasterVolumeAndMuteTogglesLeaveIt) {
    PrefsManager::SetSound(1.0f);
    enterMenu();
    // Moving the slider is all that happens here; the new value must reach both the listener and
    // the stored preference.
    menu->volume_value->setValue(0.25f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.25f);
    EXPECT_FLOAT_EQ(PrefsManager::GetSound(), 0.25f);

    struct Toggle {
        bool mute;
        bool sourcesOn;
        float stored;
        int clicked;
    };
    // Muting switches both sources off, stores 0 and makes no click, and doing it twice changes
    // nothing more. Unmuting stores 1, not the 0.25 set by the slider, and clicks once, which
    // needs the effects source to be on again. Listener and slider stay at 0.25 throughout.
    const Toggle toggles[] = {
        {true, false, 0.0f, 0},
        {true, false, 0.0f, 0},
        {false, true, 1.0f, 1},
        {true, false, 0.0f, 0},
    };
    for (std::size_t i = 0; i < std::size(toggles); ++i) {
        SCOPED_TRACE(i);
        const auto& t = toggles[i];
        const int before = clicks();
        if (t.mute) {
            menu->MuteEvent();
        } else {
            menu->UnMuteEvent();
        }
        EXPECT_EQ(music->enabled(), t.sourcesOn);
        EXPECT_EQ(effects->enabled(), t.sourcesOn);
        EXPECT_FLOAT_EQ(PrefsManager::GetSound(), t.stored);
        EXPECT_EQ(clicks() - before, t.clicked);
        EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.25f);
        EXPECT_FLOAT_EQ(menu->volume_value->value(), 0.25f);
    }
}

TEST_F(MainMenuTest, AStoredVolumeThatIsNotANumberPlaysAsSilence) {
    // Written straight into the preferences under the key the volume is read from. Every ordered
    // comparison with NaN is false, so a plain range clamp would let it through to the listener;
    // the menu has to turn it into 0.
    engine().prefs().setFloat("sounds", std::nanf(""));
    enterMenu();
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
    EXPECT_FLOAT_EQ(menu->volume_value->value(), 0.0f);
}

TEST_F(MainMenuTest, DailyPrizesThroughTheCalendar) {
    enterMenu();
    auto& calendar = engine().service<platform::loading::DailyRewardCalendar>();
    std::int64_t now = 1'000'000;
    // The clock reads `now` by reference, so adding one cooldown at the end of each round makes
    // the next day claimable without waiting.
    calendar.setClock([&] { return now; });
    // Running totals, so a day's prize is the difference from the entry before: day 2 adds
    // nothing, day 3 adds 5000 (1000 to 6000), day 4 adds 10000, day 5 adds 20000, day 6 adds
    // 25000, and day 7 again no coins.
    const int coinsAfter[] = {1000, 1000, 6000, 16000, 36000, 61000, 61000};
    for (int day = 1; day <= 7; ++day) {
        SCOPED_TRACE(day);
        ASSERT_EQ(calendar.currentDay(), day);
        ASSERT_TRUE(calendar.claim());
        EXPECT_EQ(PrefsManager::GetCoinsValue(), coinsAfter[day - 1]);
        if (day < 7) {
            EXPECT_EQ(PrefsManager::GetPlayerState(2), 0); // day 2 only looks
        }
        now += platform::loading::DailyRewardCalendar::kCooldownSeconds;
    }
    // Animal 2 was still locked after day 6, so it is the day 7 claim that unlocks it. The loop
    // also covers the other animals up to 7, and number 8 shows where the prize stops.
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(PrefsManager::GetPlayerState(n), 1) << n;
    EXPECT_EQ(PrefsManager::GetPlayerState(8), 0);
    EXPECT_EQ(PrefsManager::GetLastUnlockPlayer(), 7);

    // A menu that is gone (or disabled) no longer hears the calendar.
    menu->gameObject().setActive(false);
    // The calendar itself still accepts the claim, having wrapped round after day 7. The total
    // stays at 61000 because the coins are paid by the menu's handler, which no longer listens
    // once its object is inactive.
    ASSERT_TRUE(calendar.claim()); // day 1 again
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 61000);
}

TEST_F(MainMenuTest, ADayOutsideTheWeekGrantsNothing) {
    enterMenu();
    // A known balance, so that any grant would show. Days 0 and 8 are the nearest values outside
    // the valid 1 to 7.
    PrefsManager::SetCoinsValue(10);
    menu->Claim(0);
    menu->Claim(8);
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 10);
}

TEST_F(MainMenuTest, PrivacyDialogComesBackUntilAccepted) {
    enterMenu();
    EXPECT_TRUE(menu->PrivacyDialog->activeSelf());
    // Entering again without an answer must ask again. Acceptance is kept in the preferences,
    // which is why the third entry, with a newly built menu, stays quiet.
    enterMenu();
    EXPECT_TRUE(menu->PrivacyDialog->activeSelf());
    menu->AcceptPolicy();
    EXPECT_FALSE(menu->PrivacyDialog->activeSelf());
    EXPECT_EQ(PrefsManager::GetPrivacyPolicy(), 1);
    enterMenu();
    EXPECT_FALSE(menu->PrivacyDialog->activeSelf());
}

// The ad side as the game starts it: the ironSource manager and the AdMob waterfall, one unit a format,
// their handlers below the manager and asleep until its start-up wakes them.
void placeAdManagers(engine::Engine& e) {
    ads::registerOperations(e.operations());
    auto& root = e.createObject("AdsMediatorManagerZR");
    // Asleep until the unit lists and handler lists are filled, since its start-up works through
    // them. Waking it earlier would start the waterfall with empty lists.
    root.setActive(false);
    auto& zr = root.addComponent<ads::AdsMediatorManagerZR>();
    // The test's own units: the game has none built in.
    zr.bannerAdUnitIds = {"ca-app-pub-0000000000000001/0000000001"};
    zr.RectbannerAdUnitIds = {"ca-app-pub-0000000000000001/0000000002"};
    zr.interstitalAdUnitIds = {"ca-app-pub-0000000000000001/0000000003"};
    zr.rewardAdUnitIds = {"ca-app-pub-0000000000000001/0000000004"};
    zr.rewardInterstitialAdUnitIds = {"ca-app-pub-0000000000000001/0000000005"};
    // The component type H is deduced from the list passed in, so one lambda makes all five kinds
    // of handler. Each is disabled before the root wakes, leaving it to the manager to switch it
    // on.
    auto handler = [&]<class H>(const char* name, std::vector<engine::Ref<H>>& into) {
        auto& h = e.createObject(name, &root.transform()).addComponent<H>();
        h.setEnabled(false);
        into.push_back(&h);
    };
    handler("SmallBanner0", zr.bannerHandlers);
    handler("RectBanner0", zr.RectbannerHandlers);
    handler("Interstitial0", zr.interHandlers);
    handler("Rewarded0", zr.rewardedHandlers);
    handler("RewardedInter0", zr.RewardedInderstitialHandlers);
    root.setActive(true);
    e.createObject("AdsManager_IS").addComponent<ads::AdsManager_IS>().androidAppKey = "0a1b2c3d4";
}

TEST_F(MainMenuTest, ComingFromTheSplashHidesTheBannersOnceAndIsCleared) {
    placeAdManagers(engine());
    stepSeconds(2.0); // the waterfall's start-up loads both banners
    auto& admob = engine().service<platform::admob::AdMobSdk>();
    // The two banners take different routes: the small one is requested through AdsManager_IS, the
    // rectangular one directly from the waterfall. Both end up in the same AdMob service, where
    // the test counts them.
    auto showBoth = [&] {
        ads::AdsManager_IS::Instance()->ShowBanner();
        ads::AdsMediatorManagerZR::instance()->ShowRectBanner();
        stepFrames(1);
    };
    showBoth();
    ASSERT_EQ(admob.visibleBanners().size(), 2u);

    // The flag works once: the menu's start hides both banners, drops their requests and resets it
    // to 0. The second entry therefore finds 0 and leaves the banners that were shown again.
    PrefsManager::SetComeFromSplash(1);
    enterMenu();
    EXPECT_EQ(PrefsManager::GetComeFromSplash(), 0);
    EXPECT_TRUE(admob.visibleBanners().empty());
    EXPECT_FALSE(ads::AdsMediatorManagerZR::instance()->isSmartBannerRequested);
    EXPECT_FALSE(ads::AdsMediatorManagerZR::instance()->isRectBannerRequested);
    showBoth();
    enterMenu(); // back from gameplay: the banners are the gameplay's business
    EXPECT_EQ(admob.visibleBanners().size(), 2u);
}

TEST_F(MainMenuTest, WithoutASoundManagerTheButtonsStillWork) {
    withSound = false;
    enterMenu();
    // Calls go through the operation registry by name, as scene buttons do, so the names and
    // argument passing are checked along with the behaviour when no SoundManager exists.
    auto call = [&](const char* op, std::vector<engine::Value> args = {}) {
        engine().operations().call(engine(), op, args);
    };
    call("MainMenuManager.ShowModeSelection");
    EXPECT_TRUE(menu->Modes->activeSelf());
    call("MainMenuManager.ShowSettingsPanel");
    EXPECT_TRUE(menu->settingPannel->activeSelf());
    call("MainMenuManager.SetGraphicQuality", {3});
    EXPECT_EQ(app().qualityLevel(), 3);
    call("MainMenuManager.UnMuteEvent");
    EXPECT_FLOAT_EQ(PrefsManager::GetSound(), 1.0f);
    call("MainMenuManager.ClickSound");
    call("MainMenuManager.PlayOneShot");
    call("MainMenuManager.ChallangeMode", {1});
    EXPECT_EQ(PrefsManager::GetLevelMode(), 1);
    call("MainMenuManager.BackfromSettingPannel");
    EXPECT_FALSE(menu->settingPannel->activeSelf());
}

TEST_F(MainMenuTest, FreeModeOpensOnlyFromLevelFiveWhateverWasUnlockedElsewhere) {
    // One level short of the limit, with the free mode status already set to 1. The refusal must
    // show the error, keep the mode page open and leave the stored game mode as it was, so the
    // status alone does not open the mode.
    PrefsManager::SetLevelLocking(4);
    PrefsManager::SetFreeModeStatus(1);
    PrefsManager::SetGameMode("challange");
    enterMenu().FreeMode();
    EXPECT_TRUE(menu->errorOnMode->activeSelf());
    EXPECT_TRUE(menu->Modes->activeSelf());
    EXPECT_EQ(PrefsManager::GetGameMode(), "challange");
    EXPECT_EQ(PrefsManager::GetFreeModeStatus(), 1);

    PrefsManager::SetLevelLocking(5);
    // Hidden by hand, because otherwise the error left from the refused attempt could not be told
    // from a new one.
    menu->errorOnMode->setActive(false);
    menu->FreeMode();
    EXPECT_FALSE(menu->errorOnMode->activeSelf());
    EXPECT_FALSE(menu->Modes->activeSelf());
    EXPECT_EQ(PrefsManager::GetGameMode(), "free");
}

TEST_F(MainMenuTest, ChallengeModeStoresModeAndSet) {
    enterMenu();
    const int before = clicks();
    menu->ChallangeMode(2);
    EXPECT_EQ(clicks() - before, 1);
    EXPECT_FALSE(menu->Modes->activeSelf());
    EXPECT_EQ(PrefsManager::GetGameMode(), "challange");
    EXPECT_EQ(PrefsManager::GetLevelMode(), 2);
}

TEST_F(MainMenuTest, PagesOpenAtTheirSetAddressesAndQuitAsksFirst) {
    enterMenu();
    menu->packageName = "com.example.pounce";
    menu->storeDetailsUrl = "https://store.example/details";
    menu->RateUsButtonEvent();
    menu->MoreGamesEvent();
    menu->VisitWebSitePolicy();
    menu->developerPageUrl.clear();
    menu->MoreGamesEvent(); // nothing to open: warned, not opened
    std::vector<std::string> opened;
    for (const auto& u : app().openedUrls()) opened.push_back(u.url);
    // Four page calls give three entries, in call order, because the one with the cleared address
    // adds none. The first address is the store page followed by "?id=" and the package name.
    EXPECT_THAT(opened, testing::ElementsAre("https://store.example/details?id=com.example.pounce",
                                             menus::links::kDeveloperPageUrl, menus::links::kPrivacyPolicyUrl));

    menu->QuitBtnEvent();
    EXPECT_TRUE(menu->ExitDialog->activeSelf());
    menu->No();
    EXPECT_FALSE(menu->ExitDialog->activeSelf());
    EXPECT_EQ(app().quitCalls(), 0);
    menu->QuitBtnEvent();
    menu->Yes();
    EXPECT_EQ(app().quitCalls(), 1);
}

// --- rate us -------------------------------------------------------------------------------------------------

class RateUsTest : public MainMenuTest {
protected:
    void SetUp() override {
        // The menu comes first: it makes the analytics sink and the scene that the rating objects
        // are added to.
        enterMenu();
        auto& s = engine().scenes().activeScene();
        auto& o = s.createObject("RatePannel");
        handler = &o.addComponent<menus::RateUsHandler>();
        // The handler sits on the very panel it closes, so a rating switches off its own object,
        // and each case in StarRatings has to switch it back on.
        handler->RatePannel = o;
        handler->Hand = panel(s, "Hand", true);
        handler->star = panel(s, "star");
        auto& review = panel(s, "ReviewObject");
        review.addComponent<menus::ReviewManger>();
        handler->ReviewObject = review;
        for (int i = 0; i < 5; ++i) handler->AllStars.push_back(panel(s, ("star" + std::to_string(i)).c_str()));
    }

    int starsShown() const {
        int n = 0;
        for (const auto& s : handler->AllStars) n += s->activeSelf() ? 1 : 0;
        return n;
    }
    std::vector<std::string> eventsSince(std::size_t first) {
        // The event log grows for the whole test, so callers note its size first and read the rest
        // here. The min keeps the start iterator within the log and gives an empty list when there
        // is nothing newer.
        auto all = events();
        return {all.begin() + static_cast<long>(std::min(first, all.size())), all.end()};
    }
    platform::store::ReviewService& store() { return engine().service<platform::store::ReviewService>(); }

    menus::RateUsHandler* handler = nullptr;
};

TEST_F(RateUsTest, StarRatings) {
    struct Case {
        float fill;
        int stars;
        bool review;
    };
    // Each fifth of the bar is one star, so 0.6 gives 3. From 4 stars on the store review opens as
    // well, adding a second event after the star count.
    const Case cases[] = {{0.2f, 1, false}, {0.6f, 3, false}, {0.8f, 4, true}, {1.0f, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill);
        // One handler serves all cases, so what the last rating changed is put back: review
        // closed, panel open, rating unset. The stars are not reset, and the fills are listed in
        // rising order.
        handler->ReviewObject->setActive(false);
        handler->RatePannel->setActive(true);
        PrefsManager::SetRateUs(0);
        const std::size_t first = events().size();
        handler->FillImage(c.fill);
        stepFrames(1);
        EXPECT_EQ(starsShown(), c.stars);
        std::vector<std::string> expected{"RateUs_Stars_" + std::to_string(c.stars)};
        if (c.review) expected.push_back("RateUs_Pannel_Opened");
        EXPECT_EQ(eventsSince(first), expected);
        EXPECT_EQ(handler->ReviewObject->activeSelf(), c.review);
        EXPECT_EQ(PrefsManager::GetRateUs(), 1);
        EXPECT_FALSE(handler->RatePannel->activeSelf());
        EXPECT_FALSE(handler->Hand->activeSelf());
        EXPECT_TRUE(handler->star->activeSelf());
    }
}

TEST_F(RateUsTest, ReviewOutcomes) {
    struct Case {
        ReviewErrorCode failure;
        std::vector<std::string> events;
        int launches;
    };
    // The event name tells which step failed: a failed request and a failed launch have different
    // prefixes, followed by the error's name. A launch is counted just when both steps succeed,
    // and success logs nothing.
    const Case cases[] = {
        {ReviewErrorCode::NoError, {}, 1},
        {ReviewErrorCode::ErrorRequestingFlow, {"RateUs_Error_ErrorRequestingFlow"}, 0},
        {ReviewErrorCode::ErrorLaunchingFlow, {"RateUs_Error_Lunch_ErrorLaunchingFlow"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::store::toString(c.failure));
        // The outcome is set before the object is switched on, since activation is what starts the
        // review. Requests and launches are compared as differences because the store service is
        // shared by all cases.
        store().failWith(c.failure);
        auto& s = engine().scenes().activeScene();
        auto& object = panel(s, "ReviewObject");
        auto& review = object.addComponent<menus::ReviewManger>();
        const int launches = store().launches(), requests = store().requests();
        const std::size_t first = events().size();
        object.setActive(true);
        // The request and the launch are spread over frames; by the fourth the flow must be over
        // whatever the outcome, which busy() confirms.
        stepFrames(4);
        EXPECT_FALSE(review.busy());
        EXPECT_EQ(store().requests() - requests, 1);
        EXPECT_EQ(eventsSince(first), c.events);
        EXPECT_EQ(store().launches() - launches, c.launches);
    }
}

TEST_F(RateUsTest, PromptAfterTheFirstLevelsOfEachSet) {
    struct Case {
        int level;
        int rated;
        bool panel;
        bool rateUs;
    };
    // Levels 21 and 22 behave like 1 and 2. The first level of a set opens the panel unless the
    // player has rated; the second shows RateUs even when rated (22 with 1); level 3 shows
    // neither.
    const Case cases[] = {
        {1, 0, true, false}, {21, 0, true, false}, {1, 1, false, false}, {2, 0, false, true},
        {22, 1, false, true}, {3, 0, false, false},
    };
    auto& s = engine().scenes().activeScene();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level * 10 + c.rated);
        PrefsManager::SetCurrentLevel(c.level);
        PrefsManager::SetRateUs(c.rated);
        auto& o = panel(s, "prompt");
        auto& prompt = o.addComponent<menus::RateUsPrompt>();
        prompt.isRateUs = true;
        prompt.RateUsPanel = panel(s, "RateUsPanel");
        prompt.RateUs = panel(s, "RateUs");
        // Starts visible because the prompt hides it when the panel opens; in the other cases it
        // must stay as it was.
        prompt.star = panel(s, "star", true);
        o.setActive(true);
        EXPECT_EQ(prompt.RateUsPanel->activeSelf(), c.panel);
        EXPECT_EQ(prompt.star->activeSelf(), !c.panel);
        EXPECT_EQ(prompt.RateUs->activeSelf(), c.rateUs);
    }
    // Inactive prompt, or one with nothing linked, does nothing.
    PrefsManager::SetCurrentLevel(1);
    PrefsManager::SetRateUs(0);
    auto& o = panel(s, "idle");
    // Linked to a panel, at an unrated level 1 that would open it, but with isRateUs left at its
    // default. Activation must then leave the panel closed.
    auto& idle = o.addComponent<menus::RateUsPrompt>();
    idle.RateUsPanel = panel(s, "RateUsPanel");
    o.setActive(true);
    EXPECT_FALSE(idle.RateUsPanel->activeSelf());
    auto& bare = panel(s, "bare");
    // The reverse case: switched on but with no panels linked. There is nothing to assert;
    // activating it without a crash is the check.
    bare.addComponent<menus::RateUsPrompt>().isRateUs = true;
    bare.setActive(true);
}

TEST_F(MainMenuTest, BackgroundAnimalGoesRoundItsWayPoints) {
    enterMenu();
    auto& s = engine().scenes().activeScene();
    auto& animal = panel(s, "animal");
    auto& walker = animal.addComponent<platform::locomotion::AiWalker>();
    auto& live = animal.addComponent<menus::MainMenuLivePositions>();
    for (int i = 0; i < 3; ++i) live.allPositios.push_back(s.createObject("p" + std::to_string(i)).transform());
    // Set to the last point before the object wakes. Activation itself moves on by one, so the
    // first target is point 0, which also tests the wrap from 2 to 0.
    live.currentPoint = 2;
    animal.setActive(true);
    // Taken after activation, so the list begins with 0 and not with the 2 set above; four more
    // moves then give 1, 2, 0, 1.
    std::vector<int> visited{live.currentPoint};
    EXPECT_EQ(walker.target(), live.allPositios[0].get());
    for (int i = 0; i < 4; ++i) {
        live.MoveNextPoint();
        visited.push_back(live.currentPoint);
        EXPECT_EQ(walker.target(), live.allPositios[static_cast<std::size_t>(live.currentPoint)].get());
    }
    EXPECT_THAT(visited, testing::ElementsAre(0, 1, 2, 0, 1));
}

} // namespace
