// What a watched rewarded video grants: each reward code with its grant, toast and event, with the screen or
// component it needs loaded and not; repeated reports; the reward buttons' requests; the coin store.
#include "../level/attack_fixture.h"
#include "rewards_fixture.h"

#include "engine/operations.h"
#include "level/money_counter_add.h"
#include "platform/device/toast.h"
#include "platform/locomotion/material_switcher.h"
#include "rewards/rewarded_ad_panel.h"
#include "rewards/store_script.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using profile::PrefsManager;
using rewards::Data_GF;
using testing::ElementsAre;
using testing::IsEmpty;

// The menu screens that grant through their names, standing in until they are built.
struct SelectionScreen : engine::Component {
    // Calls are kept in order, so a test can tell one call from two and see which operation was
    // reached.
    std::vector<std::string> calls;
    void TryAnimal() { calls.push_back("TryAnimal"); }
    void WatchStatus() { calls.push_back("WatchStatus"); }
};
// Same idea for the level screen: the three operations only note their name, since a grant's duty
// ends with calling the right one.
struct LevelScreen : engine::Component {
    std::vector<std::string> calls;
    void UnlockonVideo() { calls.push_back("UnlockonVideo"); }
    void PlayonVideo() { calls.push_back("PlayonVideo"); }
    void unlockFreeModeOnVideo() { calls.push_back("unlockFreeModeOnVideo"); }
};

// Returns the texts of the toasts shown from position `since` on. Callers take that position from
// shown().next() before the action they test, or pass 0 for the whole run; entries from there on
// must still be held, because each lookup is dereferenced directly.
std::vector<std::string> toastTexts(engine::Engine& e, std::size_t since, bool* anyLong = nullptr) {
    std::vector<std::string> out;
    const auto& shown = e.service<platform::device::ToastPlugin>().shown();
    for (std::size_t i = since; i < shown.next(); ++i) {
        out.push_back(shown.find(i)->text);
        // The flag is only ever raised here, so the caller has to start it at false.
        if (anyLong && shown.find(i)->isLong) *anyLong = true;
    }
    return out;
}

// The gameplay scene with every target a grant can need: the level-complete pay-out, the coin store, the
// player's looks and attack controller, and the two menu screens; each can be taken out of the scene.
class RewardGrantTest : public attack_test::AttackScene {
protected:
    RewardGrantTest() {
        // Grants reach the menu screens by type and operation name, so these strings must match
        // the names the granting code uses, odd spelling included.
        auto& ops = engine().operations();
        ops.type<SelectionScreen>("PlayerSelectionManager")
            .op("TryAnimal", &SelectionScreen::TryAnimal)
            .op("WatchStatus", &SelectionScreen::WatchStatus);
        ops.type<LevelScreen>("LevelSelecionHandler")
            .op("UnlockonVideo", &LevelScreen::UnlockonVideo)
            .op("PlayonVideo", &LevelScreen::PlayonVideo)
            .op("unlockFreeModeOnVideo", &LevelScreen::unlockFreeModeOnVideo);
        selection = &place<SelectionScreen>("PlayerSelectionManager");
        levels = &place<LevelScreen>("LevelSelecionHandler");

        buildAbilities();
        buildLooksAndWorld();
        counter = &place<level::MoneyCounterAdd>("levelCompleteMenu", [&](level::MoneyCounterAdd& c) {
            c.DoubleRewardBtn = object("DoubleRewardBtn");
        });
        // The level-complete menu starts closed; a test that wants its pay-out activates it first.
        counter->gameObject().setActive(false);
        manager->Levelreward = kLevelReward;
        store = &place<rewards::StoreScript>("StoreScript", [](rewards::StoreScript& s) {
            // One offer of two videos for 250 coins: a single report for code 6 moves the count to
            // 1 and pays nothing yet.
            s.numberOfvideo = {2};
            s.reward = {250};
        });
        // The starting balance that later coin checks count from.
        PrefsManager::SetCoinsValue(1000);
    }

    // Differs from the fixed grants of 500 and 1000, so a pay-out of the wrong kind shows up in
    // the sum.
    static constexpr int kLevelReward = 400;
    // An index into both the three coats and the three free-mode animals. It is not 0, because
    // coat 0 is what resetTargets puts back and could not be told from a missing grant.
    static constexpr int kTriedAnimal = 2;

    // Gives the attack controller what the five abilities use: three effects that start switched
    // off on the player, two prefabs with nothing in them, and the point where the fireball
    // appears.
    void buildAbilities() {
        attack->FireEffect = object("FireEffect", player, false);
        attack->VenomEffect = object("VenomEffect", player, false);
        attack->AirFireEffect = object("AirFireEffect", player, false);
        attack->snowEffect = level::Prefab("SnowEffect", [](engine::GameObject&) {});
        attack->FireBall = level::Prefab("FireBall", [](engine::GameObject&) {});
        attack->positionFireBall = object("positionFireBall", player).transform();
    }

    // The player's coats on a child of the animal, and three free-mode animals roaming the world.
    void buildLooksAndWorld() {
        // The object stays inactive until its three coats are added, so the switcher is never
        // active with an empty list.
        auto& body = object("Looks", player, false);
        looks = &body.addComponent<platform::locomotion::MaterialSwitcher>();
        for (const char* coat : {"tawny", "white", "black"}) looks->variants.push_back({std::make_shared<engine::Material>(coat)});
        body.setActive(true);
        for (int i = 0; i < 3; ++i) animals.push_back(&object("FreeModeAnimal" + std::to_string(i)));
        // Mode and level are chosen before the level manager is placed, so they are already there
        // when it comes up.
        setLevel("challange", 1);
        manager = &place<level::LevelManger>("LevelManger", [&](level::LevelManger& m) {
            m.Levels = {object("Level1", nullptr, false)};
            m.Players = {*player};
            for (auto* a : animals) m.FreeModeAnimals.emplace_back(*a);
        });
    }

    // What a code needs in the scene. None means that the grant pays in either round, or that the
    // code is no reward code.
    enum class Target { None, Counter, Store, Looks, Selection, LevelSelection, Attack };

    // Puts every target into the scene or takes it out (the player stays, only its looks or its attack go).
    void targetsLoaded(bool loaded) {
        counter->gameObject().setActive(loaded);
        store->gameObject().setActive(loaded);
        looks->gameObject().setActive(loaded);
        selection->gameObject().setActive(loaded);
        levels->gameObject().setActive(loaded);
        // Switching the player off makes its attack controller unavailable, and takes Looks, its
        // child, out of the active scene as well.
        player->setActive(loaded);
    }

    // Whether the part of code `code` that needs `target` was granted, from the state before the grant.
    bool targetGranted(Target target, int code) {
        switch (target) {
        // The pay-out hides the double-reward button, so a hidden button is the sign that it ran.
        case Target::Counter: return !counter->DoubleRewardBtn->activeSelf();
        // Exactly one video counted for the first offer. resetTargets deletes the key, so the 1
        // can only come from the current grant.
        case Target::Store: return engine().prefs().getInt("GetWatchVideo0", 0) == 1;
        case Target::Looks:
            // Both halves of the grant are checked: the player wears coat 2, and only animal 2 has
            // gone from the world.
            return looks->current() == kTriedAnimal && !animals[kTriedAnimal]->activeSelf() && animals[0]->activeSelf() &&
                   animals[1]->activeSelf();
        case Target::Selection: return !selection->calls.empty();
        case Target::LevelSelection: return !levels->calls.empty();
        case Target::Attack: {
            // The order follows the codes: 14 fire, 15 snow, 16 fireball, 17 venom, 18 air fire.
            // Subtracting 14 gives the ability's slot from 0 to 4, so this branch must only be
            // reached with those codes.
            const bool* running[] = {&attack->isFireEffect, &attack->isSnowEffect, &attack->isFireBallEffect,
                                     &attack->isVenomEffect, &attack->isAirFireEffect};
            // The reward sets three charges and firing uses one, so a status of 2 together with
            // the running flag means that the ability was both granted and fired.
            return PrefsManager::GetAbilityStatus(code - 14) == 2 && *running[code - 14];
        }
        case Target::None: break;
        }
        return false;
    }

    // Returns the events sent after the first `first` ones. The list is held in a local so that
    // both iterators belong to the same vector, and the clamp makes a start beyond the end give an
    // empty result.
    std::vector<std::string> eventsSince(std::size_t first) {
        const auto all = firebaseEvents();
        return {all.begin() + static_cast<long>(std::min(first, all.size())), all.end()};
    }

    // Undoes what the previous row left behind. Codes 10 and 13 both use the selection screen, for
    // example, and without clearing, the second would see two calls.
    void resetTargets() {
        counter->DoubleRewardBtn->setActive(true);
        looks->setAllMaterials(0);
        for (auto* a : animals) a->setActive(true);
        selection->calls.clear();
        levels->calls.clear();
        // A count left at 1 would make code 6 look granted in the round without the store, and
        // would let a further video complete the offer.
        engine().prefs().deleteKey("GetWatchVideo0");
    }

    // The pointers below are filled by the constructor and refer to components living in the
    // scene; the fixture does not own them.
    level::MoneyCounterAdd* counter = nullptr;
    rewards::StoreScript* store = nullptr;
    platform::locomotion::MaterialSwitcher* looks = nullptr;
    std::vector<engine::GameObject*> animals;
    level::LevelManger* manager = nullptr;
    SelectionScreen* selection = nullptr;
    LevelScreen* levels = nullptr;
};

// Runs the whole table twice, first with the targets in the scene and then without. Losing a
// target may cost the part that depends on it, but the toast and the event must still come.
TEST_F(RewardGrantTest, EachRewardCodeGrantsItsTableEntryAndKeepsToastAndEventWithoutItsTarget) {
    using T = Target;
    struct Case {
        int code;
        T target;
        int coins; // paid with the target loaded (without it, only codes that need no target pay)
        const char* toast;
        const char* event;
        const char* screenCall = nullptr;
    };
    const std::vector<Case> cases = {
        {2, T::None, 500, "Congratulations! You are rewarded 500 Coins.", nullptr},
        {3, T::None, 1000, "Congratulations! You are rewarded 1000 Coins.", nullptr},
        {4, T::None, 1000, "Congratulations! You are rewarded 1000 Coins.", nullptr},
        {5, T::Counter, kLevelReward, "Congratulations! You got 2X Reward.", "Rewarded_Double_On_Complete"},
        {6, T::Store, 0, nullptr, nullptr}, // one video of two counted
        {8, T::Looks, 0, "Congratulations! New Lion Unlocked.", nullptr},
        {10, T::Selection, 0, nullptr, nullptr, "TryAnimal"},
        {11, T::LevelSelection, 0, nullptr, nullptr, "UnlockonVideo"},
        {12, T::LevelSelection, 0, nullptr, "Rewarded_PlayonVideo_Done", "PlayonVideo"},
        {13, T::Selection, 0, nullptr, nullptr, "WatchStatus"},
        {14, T::Attack, 0, nullptr, "Rewarded_FireEffect_Done"},
        {15, T::Attack, 0, nullptr, "Rewarded_SnowEffect_Done"},
        {16, T::Attack, 0, nullptr, "Rewarded_Fireball_Done"},
        {17, T::Attack, 0, nullptr, "Rewarded_VenomEffect_Done"},
        {18, T::Attack, 0, nullptr, "Rewarded_TronadoEffect_Done"},
        {19, T::LevelSelection, 0, nullptr, "OpenWorldMode_UnlockOnVideo", "unlockFreeModeOnVideo"},
        // Not reward codes: nothing at all.
        {0, T::None, 0, nullptr, nullptr},
        {1, T::None, 0, nullptr, nullptr},
        {7, T::None, 0, nullptr, nullptr},
        {9, T::None, 0, nullptr, nullptr},
        {-1, T::None, 0, nullptr, nullptr},
        {20, T::None, 0, nullptr, nullptr},
    };
    // The same rows serve both rounds, so the toast and event columns have to hold with and
    // without the target.
    for (const bool loaded : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("code " + std::to_string(c.code) + (loaded ? " with its target" : " without its target"));
            targetsLoaded(loaded);
            resetTargets();
            // Slots start at 0 charges, which makes the 3 or 2 found afterwards the work of this
            // grant alone.
            for (int slot = 0; slot < 5; ++slot) PrefsManager::SetAbalityStatus(slot, 0);
            Data_GF::AdType() = c.code;
            // Picks the animal that code 8 tries on. It is set for each row so that no value is
            // carried over.
            Data_GF::ID() = kTriedAnimal;
            // Coins, toasts, events, warnings and log lines pile up over the rows, so each is
            // noted here and only the difference is checked.
            const int coins = PrefsManager::GetCoinsValue();
            const std::size_t toasts = engine().service<platform::device::ToastPlugin>().shown().next();
            const std::size_t events = firebaseEvents().size();
            const std::size_t errors = warnings().size();
            const std::size_t lines = engine().log().lines().next();

            Data_GF::RewardedAdWatched();

            // Code 5 pays 400 with the counter loaded and 0 without it, while code 2 pays 500 in
            // both rounds because it needs no target.
            EXPECT_EQ(PrefsManager::GetCoinsValue() - coins, loaded || c.target == T::None ? c.coins : 0);
            bool anyLong = false;
            const auto shown = toastTexts(engine(), toasts, &anyLong);
            if (c.toast) {
                EXPECT_THAT(shown, ElementsAre(c.toast));
            } else {
                EXPECT_THAT(shown, IsEmpty());
            }
            EXPECT_FALSE(anyLong);
            const auto sent = eventsSince(events);
            if (c.event) {
                EXPECT_THAT(sent, ElementsAre(c.event));
            } else {
                EXPECT_THAT(sent, IsEmpty());
            }
            if (c.target != T::None) {
                EXPECT_EQ(targetGranted(c.target, c.code), loaded);
            }
            if (c.screenCall && loaded) {
                const auto& calls = c.target == T::Selection ? selection->calls : levels->calls;
                // Exactly one call with this name; an additional call to another operation would
                // fail as well.
                EXPECT_THAT(calls, ElementsAre(c.screenCall));
            }
            if (c.target == T::Attack) { // the charges come whether or not the ability could be fired
                // With the attack controller active, one of the three charges is spent at once;
                // without it the player keeps all 3 for later.
                EXPECT_EQ(PrefsManager::GetAbilityStatus(c.code - 14), loaded ? 2 : 3);
            }
            // A missing target is an expected case that gets skipped, so it must not be reported
            // as a failed step.
            EXPECT_EQ(warnings().size(), errors) << "a grant failed";
            // Without the target the skipped part is named in the log.
            if (!loaded && c.target != T::None) {
                bool named = false;
                // The search starts at the line count noted before the grant, so a message from an
                // earlier row cannot satisfy it.
                for (std::size_t i = lines; i < engine().log().lines().next(); ++i)
                    if (engine().log().lines().find(i)->text.find("finds no") != std::string::npos) named = true;
                EXPECT_TRUE(named);
            }
        }
    }
}

// Starts from an empty slot: the reward raises it to 3, firing takes one, and both the stored
// status and the label on screen must say 2.
TEST_F(RewardGrantTest, AnAbilityRewardFiresTheAbilityFromItsFreshChargesAndItRunsItsMeter) {
    PrefsManager::SetAbalityStatus(0, 0);
    Data_GF::AdType() = 14;
    Data_GF::RewardedAdWatched();
    EXPECT_TRUE(attack->FireEffect->activeSelf());
    EXPECT_EQ(PrefsManager::GetAbilityStatus(0), 2);
    EXPECT_EQ(hud->AllAbilityCount[0]->text, "2");
    run(1.0);
    // After one second of running, the meter has dropped below its full value of 1, so the effect
    // is really being timed and not just switched on.
    EXPECT_LT(attack->timeValue, 1.0f);
}

// A report does not clear the stored code. Two reports for code 3 therefore pay 1000 twice, and
// the balance goes from 1000 to 3000.
TEST_F(RewardGrantTest, ARepeatedReportWithoutANewRequestRepeatsTheLastGrant) {
    auto& panel = place<rewards::RewardedAdPanel>("RewardedAdPanel");
    // The button's method is called by name on this panel, and only this call sets the code;
    // neither report in the loop brings one.
    engine().operations().callOn(panel, "RewardedAd", std::vector<engine::Value>{3});
    for (int report = 0; report < 2; ++report) engine().operations().call(engine(), "Data_GF.RewardedAdWatched", {});
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 1000 + 2 * 1000);
    EXPECT_EQ(toastTexts(engine(), 0).size(), 2u);

    // The level-complete screen pays its reward once more on each report.
    counter->gameObject().setActive(true);
    // The balance is taken again here, so the check below covers only the two level rewards, 2 x
    // 400 = 800.
    const int paid = PrefsManager::GetCoinsValue();
    panel.RewardedAd(5);
    Data_GF::RewardedAdWatched();
    Data_GF::RewardedAdWatched();
    EXPECT_EQ(PrefsManager::GetCoinsValue(), paid + 2 * kLevelReward);
    // Still 5 after both reports, which is why the second one could pay again.
    EXPECT_EQ(Data_GF::AdType(), 5);
}

// Code 8 uses the id as an index for the coat and for the animal to hide. With id 1, coat 1 is
// worn and animal 1 disappears while animal 2 stays.
TEST_F(RewardGrantTest, TheTriedLookLastsWhileTheWorldHidesThatAnimalAndABadIdChangesNoLook) {
    Data_GF::AdType() = 8;
    Data_GF::ID() = 1;
    Data_GF::RewardedAdWatched();
    EXPECT_EQ(looks->current(), 1);
    EXPECT_FALSE(animals[1]->activeSelf());
    EXPECT_TRUE(animals[2]->activeSelf());

    // An id the world does not have: the failure is reported, the look stays, the toast still comes.
    Data_GF::ID() = 7;
    // The first grant has already shown the same toast, so the position is noted to prove that the
    // second grant shows one of its own.
    const std::size_t toasts = engine().service<platform::device::ToastPlugin>().shown().next();
    Data_GF::RewardedAdWatched();
    EXPECT_EQ(looks->current(), 1);
    // One failed step gives one warning, whose prefix names the step it happened in.
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_THAT(warnings()[0], testing::StartsWith("Data_GF_RewardedAdWatched_"));
    EXPECT_THAT(toastTexts(engine(), toasts), ElementsAre("Congratulations! New Lion Unlocked."));
}

// Pressing a button does three things: it stores the code the later report will read, asks for one
// video, and sends a request event for the codes that have one.
TEST_F(RewardGrantTest, RewardButtonsStoreTheCodeAskForTheVideoAndSendTheirRequestEvents) {
    auto& panel = place<rewards::RewardedAdPanel>("RewardedAdPanel");
    const std::vector<std::pair<int, const char*>> cases = {
        {2, nullptr},
        {3, nullptr},
        {4, nullptr},
        {5, "Rewarded_Double_Requested"},
        {10, "Rewarded_Lion_On_Try_Requested"},
        {11, "Rewarded_Level_Unlocked_Requested"},
        {12, "Rewarded_Level_Try_Requested"},
        {13, "Rewarded_Lion_unlocked_Requested"},
        {19, nullptr},
    };
    for (const auto& [code, event] : cases) {
        SCOPED_TRACE(code);
        const int requests = ads->requestCount();
        const std::size_t events = firebaseEvents().size();
        panel.RewardedAd(code);
        EXPECT_EQ(Data_GF::AdType(), code);
        // Codes without a request event still ask for exactly one video.
        EXPECT_EQ(ads->requestCount(), requests + 1);
        const auto sent = eventsSince(events);
        if (event) {
            EXPECT_THAT(sent, ElementsAre(event));
        } else {
            EXPECT_THAT(sent, IsEmpty());
        }
    }
    // No video is shown yet, so nothing is granted by the request alone.
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 1000);
}

// Until the menu screens are built their names are not registered: the grant says so and gives the rest.
class UnbuiltScreensTest : public attack_test::AttackScene {};
using RewardsPersistenceTest = testing_support::RewardsTest;

// This fixture registers neither menu type, so the calls by name find nothing. Each of the two
// types must be named in the log, and the events of codes 12 and 19 must still go out.
TEST_F(UnbuiltScreensTest, AGrantForAScreenNotYetBuiltIsLoggedAndItsEventStillSent) {
    for (const int code : {10, 11, 12, 13, 19}) {
        Data_GF::AdType() = code;
        Data_GF::RewardedAdWatched();
    }
    EXPECT_TRUE(engine().log().contains("no type 'LevelSelecionHandler' is registered", engine::LogLevel::Warning));
    EXPECT_TRUE(engine().log().contains("no type 'PlayerSelectionManager' is registered", engine::LogLevel::Warning));
    // A superset check, since only these two events matter here and others may be in the list.
    EXPECT_THAT(firebaseEvents(), testing::IsSupersetOf(std::vector<std::string>{"Rewarded_PlayonVideo_Done", "OpenWorldMode_UnlockOnVideo"}));
    // The two messages above are warnings in the engine log. warnings() lists reported step
    // failures, and an unregistered name is not one of them.
    EXPECT_THAT(warnings(), IsEmpty());
}

// --- the coin store ------------------------------------------------------------------------------------------

class CoinStoreTest : public testing_support::RewardsTest {
protected:
    CoinStoreTest() { buildServices(); }

    // Kept apart from the constructor because restartGame discards the scene: a test that restarts
    // calls this again, which also points `ads` at the new controller.
    void buildServices() {
        place<rewards::firebasecall>("firebasecall");
        ads = &place<rewards::RewardedAdsController>("RewardedAdsController");
    }

    // Two offers: 3 videos for 700 coins, 1 video for 100.
    rewards::StoreScript& openStore() {
        // The lists run in parallel: entry i of the video count, the reward and both labels
        // describes offer i. They are filled before the store starts, and one frame then lets it
        // write its texts.
        auto& store = place<rewards::StoreScript>("StoreScript", [&](rewards::StoreScript& s) {
            s.numberOfvideo = {3, 1};
            s.reward = {700, 100};
            for (int i = 0; i < 2; ++i) {
                s.watchvideoCount.emplace_back(engine().createObject("watch" + std::to_string(i)).addComponent<engine::Text>());
                s.rewardText.emplace_back(engine().createObject("reward" + std::to_string(i)).addComponent<engine::Text>());
            }
            s.money = engine().createObject("money").addComponent<engine::Text>();
            s.cashtext = engine().createObject("cashtext").addComponent<engine::Text>();
        });
        stepFrames(1);
        return store;
    }

    // The offer's button, then the video watched to its end.
    void watch(rewards::StoreScript& s, int offer) {
        // The request makes the store remember which offer it is for. The report that follows
        // takes no argument, so calling it alone would count for whatever was requested last.
        s.ShowRewardedAd(offer);
        Data_GF::RewardedAdWatched();
    }

    rewards::RewardedAdsController* ads = nullptr;
};

// Offer 0 needs three videos for 700 coins: from 50 coins the first two pay nothing, the third
// lifts the balance to 750 and sets the count back to 0, and the fourth begins a new round.
TEST_F(CoinStoreTest, AnOfferPaysOnItsLastVideoThenCountsAgainFromZeroAcrossRestarts) {
    PrefsManager::SetCoinsValue(50);
    // A pointer, because the store is built anew after the restart and the variable has to follow
    // it.
    auto* s = &openStore();
    EXPECT_EQ(s->watchvideoCount[0]->text, "0 / 3");
    EXPECT_EQ(s->rewardText[0]->text, "700");
    EXPECT_EQ(s->rewardText[1]->text, "100");
    EXPECT_EQ(s->money->text, "50");
    EXPECT_EQ(rewards::StoreScript::instance().get(), s);

    const std::vector<std::pair<std::string, int>> afterEach = {{"1 / 3", 50}, {"2 / 3", 50}, {"0 / 3", 750}, {"1 / 3", 750}};
    for (const auto& [label, coins] : afterEach) {
        watch(*s, 0);
        EXPECT_EQ(s->watchvideoCount[0]->text, label);
        EXPECT_EQ(PrefsManager::GetCoinsValue(), coins);
        // No frame is stepped between the report and this check, so the grant itself must update
        // this label.
        EXPECT_EQ(s->cashtext->text, std::to_string(coins));
    }
    EXPECT_EQ(ads->requestCount(), 4);
    // 6 is the code shared by the store's offers; which offer was meant is kept in the store, not
    // in the code.
    EXPECT_EQ(Data_GF::AdType(), 6);
    EXPECT_EQ(s->watchvideoCount[1]->text, "0 / 1"); // the other offer did not move

    // The new store must show 1 / 3 and 750, so both the unfinished count and the coins come from
    // stored preferences.
    restartGame();
    buildServices();
    s = &openStore();
    EXPECT_EQ(s->watchvideoCount[0]->text, "1 / 3");
    EXPECT_EQ(s->money->text, "750");
    // The balance follows every frame, whoever changed it.
    PrefsManager::SetCoinsValue(900);
    stepFrames(1);
    EXPECT_EQ(s->money->text, "900");
}

// The store closes between the request and the report. The video is then not counted: the key is
// not even created, and no coins are paid.
TEST_F(CoinStoreTest, AStoreRewardWithNoStoreOnScreenCountsNothing) {
    auto& s = openStore();
    s.ShowRewardedAd(0);
    s.gameObject().setActive(false);
    Data_GF::RewardedAdWatched();
    EXPECT_FALSE(engine().prefs().hasKey("GetWatchVideo0"));
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 0);
}

TEST_F(CoinStoreTest, StoredCountsOutOfRangeAndUnknownOffersNeverBreakTheStore) {
    // A negative count is shown as 0 and logged, so the player needs three more videos and not
    // seven.
    engine().prefs().setInt("GetWatchVideo0", -4); // damaged
    engine().prefs().setInt("GetWatchVideo1", 5);  // the offer needed more videos before
    auto& s = openStore();
    EXPECT_EQ(s.watchvideoCount[0]->text, "0 / 3");
    EXPECT_TRUE(engine().log().contains("GetWatchVideo0 is -4", engine::LogLevel::Warning));

    // With 5 stored and only 1 needed, a test for equality would never match again; the video must
    // pay 100 and reset the count.
    watch(s, 1); // past its need: pays rather than never again
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 100);
    EXPECT_EQ(s.watchvideoCount[1]->text, "0 / 1");
    // The damaged count of -4 continues from 0, so this video makes it 1.
    watch(s, 0);
    EXPECT_EQ(s.watchvideoCount[0]->text, "1 / 3");

    // A button for an offer the store does not have asks for no video.
    Data_GF::AdType() = 2;
    // Offers 0 and 1 exist, so 2 is the first index past the end and -1 the first before the
    // start. Both must leave the stored code at 2, not turn it into 6.
    for (const int bad : {2, -1}) s.ShowRewardedAd(bad);
    EXPECT_EQ(Data_GF::AdType(), 2);
    // Two requests, from the two watch calls above; neither bad index added one.
    EXPECT_EQ(ads->requestCount(), 2);
    // Sets an unknown offer directly, bypassing the check made by the button, so WatchStatus has
    // to refuse it by itself: it logs the number and pays nothing.
    s.CurrentVideoNo = 9;
    s.WatchStatus();
    EXPECT_TRUE(engine().log().contains("StoreScript.WatchStatus: no offer 9", engine::LogLevel::Warning));
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 100);
}

// The menu scene creates no objects of its own, so a Data_GF found after the second load must be
// the one carried over from the first scene, and the code set there is still readable.
TEST_F(RewardsPersistenceTest, TheRewardStateOutlivesTheFirstSceneWithItsObject) {
    engine().scenes().addToBuild("Splash", [](engine::Scene& scene) {
        scene.createObject("Data_GF").addComponent<Data_GF>();
    });
    engine().scenes().addToBuild("MenuScene", [](engine::Scene&) {});
    // Scenes are numbered in the order they were added: 0 is Splash, 1 is MenuScene.
    engine().scenes().loadScene(0);
    stepFrames(2);
    Data_GF::AdType() = 13;
    engine().scenes().loadScene(1);
    stepFrames(2);
    EXPECT_NE(engine().findObjectOfType<Data_GF>(), nullptr);
    EXPECT_EQ(Data_GF::AdType(), 13);
}

} // namespace
