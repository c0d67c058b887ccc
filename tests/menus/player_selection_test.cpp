// The animal-selection screen on a small stage: what each animal shows for a fresh and a played profile,
// buying with coins, the coins of a video, unlocking by videos across visits, the one-game try, the carousel's
// ends, the canvases and the way into a game, and stored profile values that name no animal.
#include "menus_fixture.h"

#include "engine/animator.h"
#include "engine/ui.h"
#include "menus/loading_bars.h"
#include "menus/player_selection_manager.h"
#include "menus/scene_switcher.h"
#include "profile/prefs_manager.h"
#include "rewards/data_gf.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using menus::PlayerAbility;
using menus::PlayerSelectionManager;
using profile::PrefsManager;

// Valid indices run from 0 to 8; the carousel test counts on 8 being the last one, and the canvas
// test walks the whole range to see that each model is hidden.
constexpr int kRoster = 9;
// The stored key "GetRickshwaVideoCount1" is spelled out in the tests and ends in this index, so
// changing one means changing the other, along with the expected price 100 and "About cat 1".
constexpr int kVideoAnimal = 1; // unlocked by 3 videos
constexpr int kTryAnimal = 2;   // asks for no videos: offers a try

// Builds the screen by hand in place of loaded content: each test drives PlayerSelectionManager
// through its public methods, then reads object flags, label texts and PrefsManager values. The
// profile is shared state, so a test that loops over cases has to put back what the last case
// changed.
class PlayerSelectionTest : public testing_support::MenusTest {
protected:
    PlayerSelectionTest() {
        auto& root = engine().createObject("DogSelection");
        screen = &root.addComponent<PlayerSelectionManager>();
        // Objects start inactive unless asked otherwise, so a later "on" proves that the screen
        // switched them on. The menu canvas, main camera and menu tiger start active for the
        // opposite reason: opening the selection has to switch them off.
        auto obj = [&](const char* name, bool active = false) -> engine::GameObject& {
            auto& o = engine().createObject(name, &root.transform());
            o.setActive(active);
            return o;
        };
        auto labelled = [&](const char* name) -> engine::GameObject& {
            auto& o = obj(name);
            engine().createObject(std::string(name) + "Text", &o.transform()).addComponent<engine::Text>();
            return o;
        };
        // Without a parent the text hangs directly under the screen's root; passing one nests it,
        // as PriceText needs.
        auto text = [&](const char* name, engine::GameObject* parent = nullptr) -> engine::Text& {
            return engine().createObject(name, parent ? &parent->transform() : &root.transform())
                .addComponent<engine::Text>();
        };
        auto& s = *screen;
        s.unlockPlayerButton = obj("unlockPlayerButton");
        s.nextBtn = obj("nextBtn");
        s.backBtn = obj("backBtn");
        s.dogSelectionCanvas = obj("dogSelectionCanvas");
        s.menuCanvas = obj("menuCanvas", true);
        s.levelSelectionCanvas = obj("levelSelectionCanvas");
        s.lockSprite = obj("lockSprite");
        s.LOADING = obj("LOADING");
        s.Play = obj("Play");
        s.notCash = obj("notCash");
        s.successPannel = labelled("successPannel");
        s.DailyReward = obj("DailyReward");
        s.tryButton = obj("tryButton");
        s.UnlockButton = labelled("UnlockButton");
        s.UnlockPanel = obj("UnlockPanel");
        s.Env = obj("Env");
        s.MainmenuCamera = obj("MainmenuCamera", true);
        s.SelectionCamera = obj("SelectionCamera");
        s.MainMenuTiger = obj("MainMenuTiger", true);
        s.SpecialLionText = obj("SpecialLionText");
        s.ModeScreen = obj("ModeScreen");
        // The screen gets no reference to the tag, only to the text inside it. The tests check the
        // tag's own flag, so showing and hiding the price has to act on the text's parent, not
        // just on the text.
        priceTag = &obj("PriceTag");
        s.PriceText = text("PriceText", priceTag);
        s.coinText = text("coinText");
        s.ls_cointext = text("ls_cointext");
        s.Tiger_Description = text("Tiger_Description");
        s.Tiger_Name = text("Tiger_Name");
        // Two bars pair up by position with the two entries of SpecificationValue below. Child
        // order matters: "back" is child 0 and "value" child 1, and the first test reads its text
        // through child(1).
        for (int i = 0; i < 2; ++i) {
            auto& bar = obj("sp_bar", true);
            bar.addComponent<menus::filled>();
            engine().createObject("back", &bar.transform());
            engine().createObject("value", &bar.transform()).addComponent<engine::Text>();
            s.sp_bar.push_back(bar);
        }
        for (int i = 0; i < kRoster; ++i) {
            menus::PlayerProperties p;
            p.PlayerName = "Cat" + std::to_string(i);
            p.PlayerDescription = "About cat " + std::to_string(i);
            // Animal 3 costs 300, the price around which the buying cases of 299 and 300 are
            // chosen.
            p.Price = 100 * i;
            // Gives 3 for animal 1, 0 for even indices and 2 for the other odd ones. Animal 4
            // therefore offers a try just as animal 2 does, which the try test uses to tell the
            // two apart.
            p.Count = i == kVideoAnimal ? 3 : (i % 2 == 0 ? 0 : 2);
            p.SpecificationValue = {10 * i, 100 - i};
            // SnowRing and Venom set flags 1 and 4, FireRing sets flag 0. Giving animal 1 a set
            // that shares nothing with the others makes it visible whose abilities were written
            // last.
            p.Abilities = i == kVideoAnimal ? std::vector{PlayerAbility::SnowRing, PlayerAbility::Venom}
                                            : std::vector{PlayerAbility::FireRing};
            // The Animator sits on a child rather than on the model itself, so the win animation
            // must be found below PlayerObject; the buying test reads it back through child(0).
            auto& model = obj("model");
            engine().createObject("rig", &model.transform()).addComponent<engine::Animator>();
            p.PlayerObject = model;
            s.AllPlayer.push_back(std::move(p));
        }
        // The component was added before its fields were filled, and its start-up work waits for a
        // frame. Everything it refers to must be set above this line.
        stepFrames(1);
    }

    // Reads the object's own flag and ignores its parents, so an object under a hidden parent can
    // still count as on.
    bool on(const engine::Ref<engine::GameObject>& o) const { return o->activeSelf(); }
    std::string label(const engine::Ref<engine::GameObject>& o) const {
        return o->getComponentInChildren<engine::Text>(true)->text;
    }
    // The screen reads as an animal that can be played now.
    bool playable() const {
        // One wrong element is enough to make this false, so a false result does not say which
        // offer is showing. Tests that care also check the try button or the video button by
        // itself.
        return on(screen->Play) && !on(screen->lockSprite) && !priceTag->activeSelf() &&
               !on(screen->unlockPlayerButton) && !on(screen->tryButton) && !on(screen->UnlockButton);
    }
    std::vector<int> abilityFlags() const {
        std::vector<int> out;
        for (int a = 0; a < menus::kPlayerAbilityCount; ++a) out.push_back(PrefsManager::GetAbilityState(a));
        return out;
    }
    bool modelShown(int n) const { return on(screen->AllPlayer[static_cast<std::size_t>(n)].PlayerObject); }
    // The code must be set before the callback, which looks at it to decide what to grant. In
    // these tests 13 counts one video and 10 starts a try, both for the animal on show, so
    // ShowPlayer has to come first.
    void reward(int code) {
        rewards::Data_GF::AdType() = code;
        rewards::Data_GF::RewardedAdWatched();
    }

    PlayerSelectionManager* screen = nullptr;
    engine::GameObject* priceTag = nullptr;
};

// Animal 0 is shown first so that its flags {1, 0, 0, 0, 0} are in the profile. Had the locked
// animal 1 written its own, the later check would find {0, 1, 0, 0, 1}.
TEST_F(PlayerSelectionTest, FreshProfileShowsAnimalZeroPlayableAndTheOthersLockedWithTheirOffer) {
    EXPECT_EQ(PlayerSelectionManager::instance().get(), screen);
    screen->ShowPlayer(0);
    EXPECT_TRUE(playable());
    EXPECT_EQ(abilityFlags(), (std::vector{1, 0, 0, 0, 0}));
    EXPECT_EQ(screen->Tiger_Name->text, "Cat0");

    screen->ShowPlayer(kVideoAnimal);
    EXPECT_TRUE(on(screen->lockSprite) && priceTag->activeSelf() && on(screen->unlockPlayerButton));
    EXPECT_FALSE(on(screen->Play));
    EXPECT_TRUE(on(screen->UnlockButton));
    EXPECT_FALSE(on(screen->tryButton));
    EXPECT_EQ(label(screen->UnlockButton), "0 / 3");
    EXPECT_EQ(screen->PriceText->text, "100");
    EXPECT_EQ(screen->Tiger_Description->text, "About cat 1");
    // Merely looking at an animal stores it as the selected one, even while it is locked.
    EXPECT_EQ(PrefsManager::GetSelectedPlayerValue(), kVideoAnimal);
    EXPECT_TRUE(modelShown(kVideoAnimal));
    EXPECT_FALSE(modelShown(0));
    // A locked animal leaves the flags of the last playable one.
    EXPECT_EQ(abilityFlags(), (std::vector{1, 0, 0, 0, 0}));
    // For animal 1 the values are 10 * 1 = 10 and 100 - 1 = 99, hence an endpoint of 10 on the
    // first bar and "99/100" on the second.
    EXPECT_EQ(screen->sp_bar[0]->getComponent<menus::filled>()->endpoint, 10.0f);
    EXPECT_EQ(screen->sp_bar[1]->transform().child(1).gameObject().getComponent<engine::Text>()->text, "99/100");

    screen->ShowPlayer(kTryAnimal);
    EXPECT_TRUE(on(screen->tryButton));
    EXPECT_FALSE(on(screen->UnlockButton));
    EXPECT_FALSE(on(screen->Play));
}

TEST_F(PlayerSelectionTest, BuyingWithCoins) {
    // The price is 300: exactly 300 buys and leaves 0, 299 buys nothing and keeps all coins, 5000
    // leaves 4700.
    struct Case {
        int coins;
        bool bought;
    } cases[] = {{300, true}, {299, false}, {5000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        // The first case leaves animal 3 owned and last unlocked, so without this reset the 299
        // case would start with nothing to buy.
        PrefsManager::SetPlayerState(3, 0);
        PrefsManager::SetLastUnlockPlayer(0);
        PrefsManager::SetCoinsValue(c.coins);
        // Only the refused purchase turns this on; hiding it by hand keeps that result from
        // leaking into the 5000 case.
        screen->notCash->setActive(false);
        screen->ShowPlayer(3);
        screen->UnlockSelectedDog();
        stepFrames(1);
        EXPECT_EQ(PrefsManager::GetPlayerState(3), c.bought ? 1 : 0);
        EXPECT_EQ(PrefsManager::GetCoinsValue(), c.bought ? c.coins - 300 : c.coins);
        EXPECT_EQ(PrefsManager::GetLastUnlockPlayer(), c.bought ? 3 : 0);
        EXPECT_EQ(on(screen->notCash), !c.bought);
        EXPECT_EQ(playable(), c.bought);
        EXPECT_EQ(screen->coinText->text, std::to_string(PrefsManager::GetCoinsValue()));
        if (!c.bought) continue;
        auto* rig = screen->AllPlayer[3].PlayerObject->transform().child(0).gameObject().getComponent<engine::Animator>();
        EXPECT_TRUE(rig->getBool("win"));
        EXPECT_TRUE(on(screen->successPannel));
        // The roster calls this animal "Cat3", so the name in the message does not come from
        // PlayerName. The leading spaces are part of the expected text.
        EXPECT_EQ(label(screen->successPannel), "      You have successfully Unlocked Lion.");
        stepSeconds(3.1);
        EXPECT_FALSE(on(screen->successPannel));
    }
}

TEST_F(PlayerSelectionTest, AVideoRewardAddsFiveHundredCoinsAndSaysSoForThreeSeconds) {
    struct Case {
        int coins;
        // Adding 500 to INT_MAX - 100 would overflow a signed int, so the sum has to be capped at
        // INT_MAX.
        int after;
    } cases[] = {{0, 500}, {1234, 1734}, {INT_MAX - 100, INT_MAX}}; // a full purse stays full, never negative
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        PrefsManager::SetCoinsValue(c.coins);
        screen->successPannel->setActive(false);
        screen->GiveVideoReward();
        EXPECT_EQ(PrefsManager::GetCoinsValue(), c.after);
        EXPECT_EQ(screen->coinText->text, std::to_string(c.after)) << "the balance shows at once";
        EXPECT_TRUE(on(screen->successPannel));
        EXPECT_EQ(label(screen->successPannel), "    You are rewarded 500 coins.");
        // The two steps bracket the three seconds: still visible at 2.9, gone by 3.1.
        stepSeconds(2.9);
        EXPECT_TRUE(on(screen->successPannel));
        stepSeconds(0.2);
        EXPECT_FALSE(on(screen->successPannel));
    }
}

TEST_F(PlayerSelectionTest, VideosUnlockOnceTheCountReachesTheNeedAndTheCountSurvivesLeaving) {
    screen->ShowPlayer(kVideoAnimal);
    reward(13);
    reward(13);
    EXPECT_EQ(label(screen->UnlockButton), "2 / 3");
    EXPECT_EQ(PrefsManager::GetPlayerState(kVideoAnimal), 0);
    EXPECT_FALSE(on(screen->UnlockPanel));

    // Leaving for the menu and showing another animal first means the "2 / 3" below has to come
    // from the stored count, not from a label nobody touched.
    screen->BackToMainCanvas();
    screen->ShowPlayer(0);
    screen->ShowPlayer(kVideoAnimal);
    EXPECT_EQ(label(screen->UnlockButton), "2 / 3");

    reward(13);
    EXPECT_EQ(label(screen->UnlockButton), "3 / 3");
    EXPECT_EQ(PrefsManager::GetPlayerState(kVideoAnimal), 1);
    EXPECT_TRUE(on(screen->UnlockPanel));
    // The third video also refreshes the flags, so the animal is ready to play without another
    // ShowPlayer.
    EXPECT_EQ(abilityFlags(), (std::vector{0, 1, 0, 0, 1}));
    // The default of -1 tells a missing key apart from a stored count.
    EXPECT_EQ(engine().prefs().getInt("GetRickshwaVideoCount1", -1), 3);

    screen->OffUnlockPanel();
    EXPECT_FALSE(on(screen->UnlockPanel));
    EXPECT_TRUE(on(screen->LOADING));
}

TEST_F(PlayerSelectionTest, ATriedAnimalIsPlayableUntilTheNextGameStarts) {
    screen->ShowPlayer(kTryAnimal);
    reward(10);
    EXPECT_TRUE(playable());
    EXPECT_EQ(PrefsManager::GetTryAnimal(), 1);
    EXPECT_EQ(PrefsManager::GetTryAnimalNo(), kTryAnimal);
    EXPECT_TRUE(on(screen->UnlockPanel));
    EXPECT_EQ(PrefsManager::GetPlayerState(kTryAnimal), 0); // tried, not owned

    // Animal 4 needs no videos either, so this shows that the try belongs to the stored number 2
    // and not to every animal that offers one.
    screen->ShowPlayer(4);
    EXPECT_FALSE(playable());
    screen->ShowPlayer(kTryAnimal);
    EXPECT_TRUE(playable());

    // Only the flag is cleared while the stored number stays 2, so the number alone must not make
    // the animal playable.
    PrefsManager::SetTryAnimal(0); // what the gameplay scene does when its HUD starts
    screen->ShowPlayer(kTryAnimal);
    EXPECT_FALSE(playable());
    EXPECT_TRUE(on(screen->tryButton));
}

TEST_F(PlayerSelectionTest, TheCarouselStopsAtBothEnds) {
    // The carousel position and the animal on show are two separate fields, so the test sets both
    // to begin from a matching state.
    screen->selectedDogValue = 0;
    screen->ShowPlayer(0);
    screen->OnBackPressed();
    EXPECT_EQ(screen->selectedDogValue, 0);
    EXPECT_EQ(screen->ActivePlayer, 0);

    for (int i = 1; i < kRoster; ++i) {
        screen->OnNextPressed();
        EXPECT_EQ(screen->ActivePlayer, i);
        EXPECT_EQ(on(screen->nextBtn), i != kRoster - 1);
        EXPECT_TRUE(on(screen->backBtn));
    }
    // One press too many at index 8. If the position had slipped to 9, the back press below would
    // land on 8 instead of 7.
    screen->OnNextPressed();
    EXPECT_EQ(screen->selectedDogValue, kRoster - 1);
    EXPECT_EQ(screen->ActivePlayer, kRoster - 1);

    screen->OnBackPressed();
    EXPECT_EQ(screen->ActivePlayer, kRoster - 2);
    EXPECT_TRUE(on(screen->nextBtn));
}

TEST_F(PlayerSelectionTest, OpeningTheScreenChoosesTheAnimalByModeAndFlow) {
    // In "challange" mode with a nonzero flow the animal is (level - 1) mod 10: level 13 gives 2,
    // levels 1 and 21 give 0. Flow 0 takes the last unlocked animal, and "free" shows 0 even
    // though 5 was unlocked last. For level -4, C++ computes -5 % 10 as -5, so the remainder must
    // be brought back into range to reach 5.
    struct Case {
        const char* mode;
        int flow;
        int level;
        int lastUnlocked;
        int shown;
        bool note;
    } cases[] = {
        {"free", 1, 13, 5, 0, false},        {"challange", 1, 13, 5, 2, true},
        {"challange", 1, 21, 5, 0, false},   {"challange", 1, 1, 5, 0, false},
        {"challange", 0, 13, 5, 5, false},   {"challange", 1, -4, 5, 5, true}, // (-5) mod 10 is animal 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " level " + std::to_string(c.level));
        PrefsManager::SetGameMode(c.mode);
        PrefsManager::SetCurrentLevel(c.level);
        PrefsManager::SetLastUnlockPlayer(c.lastUnlocked);
        screen->FlowType = c.flow;
        screen->SpecialLionText->setActive(false);
        screen->RedirectToDogSelection();
        EXPECT_EQ(screen->ActivePlayer, c.shown);
        EXPECT_EQ(screen->selectedDogValue, c.shown);
        // The note column is compared only for "challange" with a nonzero flow; in the other rows
        // its value has no effect.
        if (c.flow != 0 && std::string(c.mode) != "free") {
            EXPECT_EQ(on(screen->SpecialLionText), c.note);
        }
        EXPECT_TRUE(on(screen->dogSelectionCanvas) && on(screen->SelectionCamera));
        EXPECT_FALSE(on(screen->menuCanvas) || on(screen->levelSelectionCanvas) || on(screen->MainmenuCamera) ||
                     on(screen->MainMenuTiger));
    }
}

TEST_F(PlayerSelectionTest, TheCanvasesSwitchAndPlayStartsTheLoad) {
    screen->ModeSelection();
    EXPECT_TRUE(on(screen->levelSelectionCanvas));
    EXPECT_FALSE(on(screen->menuCanvas) || on(screen->dogSelectionCanvas));
    screen->BackFromMode();
    EXPECT_TRUE(on(screen->menuCanvas));
    EXPECT_FALSE(on(screen->levelSelectionCanvas));

    screen->SetLevelValue(7);
    EXPECT_EQ(PrefsManager::GetCurrentLevel(), 7);
    EXPECT_TRUE(on(screen->dogSelectionCanvas));
    PrefsManager::SetGameMode("free");
    screen->BackToLevelsCanvas();
    EXPECT_TRUE(on(screen->levelSelectionCanvas) && on(screen->ModeScreen) && on(screen->MainmenuCamera));
    EXPECT_FALSE(on(screen->dogSelectionCanvas) || on(screen->menuCanvas) || on(screen->SelectionCamera));
    for (int i = 0; i < kRoster; ++i) EXPECT_FALSE(modelShown(i));

    screen->BackFromLevelScreen();
    EXPECT_TRUE(on(screen->dogSelectionCanvas));
    // Going back to the levels hid every model, so the one to show again is taken from the stored
    // selection.
    EXPECT_TRUE(modelShown(PrefsManager::GetSelectedPlayerValue()));
    screen->BackToMainCanvas();
    EXPECT_TRUE(on(screen->menuCanvas) && on(screen->MainMenuTiger));

    PrefsManager::SetCoinsValue(42);
    screen->Ps_PlayEvent();
    EXPECT_EQ(screen->ls_cointext->text, "42");
    EXPECT_TRUE(on(screen->LOADING));

    // Ps_PlayEvent left this on; switching it off lets the check below prove that ForTutorialPlay
    // opens it itself.
    screen->LOADING->setActive(false);
    // The profile still holds "free" and level 7 from the steps above, so the tutorial has to
    // overwrite both the mode and the level.
    screen->ForTutorialPlay();
    EXPECT_EQ(PrefsManager::GetGameMode(), "challange");
    EXPECT_EQ(PrefsManager::GetCurrentLevel(), 1);
    EXPECT_EQ(PrefsManager::GetLevelMode(), 0);
    EXPECT_TRUE(on(screen->LOADING) && on(screen->levelSelectionCanvas));
}

// The direct play button opens the loading screen, which brings the game; without one it says so and stays.
TEST_F(PlayerSelectionTest, SelectDogPlayStartsTheLoadingScreenThatBringsTheGame) {
    screen->LOADING = nullptr;
    screen->SelectDogPlay();
    EXPECT_TRUE(engine().log().contains("no loading screen", engine::LogLevel::Error));

    engine().scenes().addToBuild("GamePlay", [](engine::Scene& s) { s.createObject("Level"); });
    auto& loading = engine().createObject("LOADING");
    // Deactivated before the switcher is added, because an active one could begin loading by
    // itself and the two-second wait below would fail.
    loading.setActive(false);
    // Only the scene name is set; the animator, fill image and label stay unset, so the load has
    // to finish without them.
    loading.addComponent<menus::SceneSwitcher>().sceneName = "GamePlay";
    screen->LOADING = loading;
    const std::string menu = scene();
    stepSeconds(2.0);
    EXPECT_EQ(scene(), menu) << "nothing loads before the play button";
    screen->SelectDogPlay();
    EXPECT_TRUE(loading.activeSelf());
    // The helper returns -1 when the scene has not come within the limit, so any value from 0 up
    // means it arrived.
    EXPECT_GE(secondsUntilScene("GamePlay", 10.0), 0.0);
}

TEST_F(PlayerSelectionTest, StoredValuesThatNameNoAnimalShowASoundScreenAndAreLogged) {
    // With nine animals 42 is out of range: the screen falls back to animal 0 and also writes 0 to
    // the profile, so the bad value does not return on the next visit.
    PrefsManager::SetSelectedPlayerValue(42);
    screen->BackFromLevelScreen();
    EXPECT_EQ(screen->ActivePlayer, 0);
    EXPECT_TRUE(playable());
    EXPECT_EQ(PrefsManager::GetSelectedPlayerValue(), 0);
    EXPECT_TRUE(engine().log().contains("animal 42", engine::LogLevel::Warning));

    PrefsManager::SetGameMode("challange");
    screen->FlowType = 0;
    PrefsManager::SetLastUnlockPlayer(-3);
    screen->RedirectToDogSelection();
    EXPECT_EQ(screen->selectedDogValue, 0);
    EXPECT_TRUE(engine().log().contains("UnlockLastPlayer -3", engine::LogLevel::Warning));
    // Stepping on from the repaired position gives 1, which shows that -3 was replaced and not
    // just hidden from view.
    screen->OnNextPressed();
    EXPECT_EQ(screen->ActivePlayer, 1);

    // A negative count is treated as 0, so the next video gives 1 and not -4.
    engine().prefs().setInt("GetRickshwaVideoCount1", -5);
    screen->ShowPlayer(kVideoAnimal);
    EXPECT_EQ(label(screen->UnlockButton), "0 / 3");
    EXPECT_TRUE(engine().log().contains("GetRickshwaVideoCount1 is -5", engine::LogLevel::Warning));
    reward(13);
    EXPECT_EQ(label(screen->UnlockButton), "1 / 3");

    // A count left past the need (the roster asks for fewer videos now) unlocks with the next video.
    engine().prefs().setInt("GetRickshwaVideoCount1", 7);
    // The count is read from the profile again with no ShowPlayer in between. Being already past
    // 3, it unlocks only if the test is "at least the need"; an exact match would never come.
    reward(13);
    EXPECT_EQ(PrefsManager::GetPlayerState(kVideoAnimal), 1);
}

TEST_F(PlayerSelectionTest, StartRestoresTheMenuAndReturnsToLevelSelectionWhenAsked) {
    // These go into the profile before the second screen exists, since start-up reads them once
    // and the fixture's own screen has already been through it.
    PrefsManager::SetComeForSelection(1);
    PrefsManager::SetFirstTimeGame(1);
    PrefsManager::SetCoinsValue(900);
    auto& second = engine().createObject("Again").addComponent<PlayerSelectionManager>();
    // The second screen borrows a few of the first one's objects and leaves the rest unset, with
    // an empty roster, so start-up has to get by without them.
    second.menuCanvas = screen->menuCanvas;
    second.levelSelectionCanvas = screen->levelSelectionCanvas;
    second.dogSelectionCanvas = screen->dogSelectionCanvas;
    second.DailyReward = screen->DailyReward;
    second.coinText = screen->coinText;
    stepFrames(1);
    // The newest screen takes over as the shared instance, although the first one still exists.
    EXPECT_EQ(PlayerSelectionManager::instance().get(), &second);
    EXPECT_TRUE(on(screen->levelSelectionCanvas) && on(screen->DailyReward));
    EXPECT_FALSE(on(screen->menuCanvas));
    // The request is used up on reading, otherwise each later start would land on level selection
    // again.
    EXPECT_EQ(PrefsManager::GetComeForSelection(), 0);
    EXPECT_EQ(screen->coinText->text, "900");
}

} // namespace
