// The no-internet blocker: when it checks, what it freezes, how retry answers, and the switch that turns it off.
#include "menus/check_internet.h"

#include "menus_fixture.h"
#include "rewards/ab_test_controller.h"

#include <gtest/gtest.h>

namespace {

using menus::CheckInternet;
using menus::InternetConnection;

class CheckInternetTest : public testing_support::MenusTest {
protected:
    void online(bool on) {
        app().setInternetReachability(on ? engine::NetworkReachability::ReachableViaCarrierDataNetwork
                                         : engine::NetworkReachability::NotReachable);
    }

    // The blocker in the splash, with the menu to load after it.
    CheckInternet& blocker() {
        CheckInternet* made = nullptr;
        bootWith([&](engine::Scene& s) {
            auto& o = s.createObject("CheckInternet");
            o.setActive(false);
            auto& panel = s.createObject("PanelToShow", &o.transform());
            panel.setActive(false);
            made = &o.addComponent<CheckInternet>();
            made->PanelToShow = panel;
            o.setActive(true);
        });
        stepFrames(1); // it starts
        return *made;
    }

    bool frozen() { return engine().time().timeScale() == 0.0f; }
    bool panelShown(CheckInternet& c) { return c.PanelToShow->activeSelf(); }
    void retry() { engine().operations().call(engine(), "CheckInternet.Retry", {}); }
};

TEST_F(CheckInternetTest, OfflineFromTheStartTheFirstCheckAfterFiveSecondsFreezesTheGame) {
    online(false);
    CheckInternet& c = blocker();
    stepSeconds(4.9);
    EXPECT_FALSE(frozen());
    EXPECT_FALSE(panelShown(c));
    stepSeconds(0.2);
    EXPECT_TRUE(frozen());
    EXPECT_TRUE(panelShown(c));
    EXPECT_EQ(c.CurrentConnection, InternetConnection::NotConnected);
    EXPECT_FALSE(c.IsNetConnected());
    EXPECT_FALSE(c.Running);
    // No check is scheduled: coming back online changes nothing until the player retries.
    online(true);
    stepSeconds(30.0);
    EXPECT_TRUE(frozen());
    EXPECT_TRUE(panelShown(c));
}

TEST_F(CheckInternetTest, OfflineInPlayFreezesAtTheNextCheckRetryOfflineShowsThePanelAgainRetryOnlineResumes) {
    online(true);
    CheckInternet& c = blocker();
    stepSeconds(6.0); // the first check passed: from now on every 10 s
    EXPECT_FLOAT_EQ(c.waitTime, CheckInternet::kOnlineInterval);
    EXPECT_TRUE(c.IsNetConnected());
    online(false);
    stepSeconds(8.8); // the next check comes 15 s in
    EXPECT_FALSE(frozen());
    stepSeconds(0.4);
    ASSERT_TRUE(frozen());
    ASSERT_TRUE(panelShown(c));

    // Retry while still offline: one check 0.1 s later, a second press meanwhile is ignored.
    retry();
    EXPECT_TRUE(c.retryClicked);
    EXPECT_TRUE(c.Running);
    stepSeconds(0.05);
    retry();
    stepSeconds(0.1);
    EXPECT_TRUE(frozen());
    EXPECT_TRUE(panelShown(c));
    EXPECT_FALSE(c.Running);
    EXPECT_FALSE(c.retryClicked);
    EXPECT_EQ(c.CurrentConnection, InternetConnection::NotConnected);

    // Retry online: time runs again and the 10 s checks resume.
    online(true);
    retry();
    stepSeconds(0.15);
    EXPECT_FALSE(frozen());
    EXPECT_FALSE(panelShown(c));
    EXPECT_TRUE(c.IsNetConnected());
    EXPECT_FALSE(c.retryClicked);
    online(false);
    stepSeconds(9.9);
    EXPECT_FALSE(frozen());
    stepSeconds(0.2);
    EXPECT_TRUE(frozen());
}

TEST_F(CheckInternetTest, WithTheNoNetPlaySwitchOnThePanelIsNeverShown) {
    rewards::ABTestController::NoNetPlayID() = 1;
    online(false);
    CheckInternet& c = blocker();
    stepSeconds(60.0);
    EXPECT_FALSE(frozen());
    EXPECT_FALSE(panelShown(c));
    EXPECT_FALSE(c.Running);
    EXPECT_TRUE(c.IsNetConnected()) << "no first state is recorded either";
}

TEST_F(CheckInternetTest, TheFreezeGivesBackTheTimeScaleItFoundAndOnlineChecksLeaveAPauseAlone) {
    // A paused screen or a pounce's slow motion when the network goes.
    for (const float before : {0.0f, 0.25f, 1.0f}) {
        restart();
        menus::registerOperations(engine().operations());
        online(true);
        CheckInternet& c = blocker();
        engine().time().setTimeScale(before);
        stepSeconds(30.0); // three online checks
        EXPECT_FLOAT_EQ(engine().time().timeScale(), before) << "online checks keep the game's time scale";
        online(false);
        stepSeconds(10.0);
        ASSERT_TRUE(panelShown(c)) << before;
        online(true);
        retry();
        stepSeconds(0.15);
        EXPECT_FALSE(panelShown(c));
        EXPECT_FLOAT_EQ(engine().time().timeScale(), before);
    }
}

TEST_F(CheckInternetTest, TheBlockerOutlivesTheSceneItWasMadeInAndKeepsChecking) {
    online(true);
    blocker();
    engine().scenes().loadScene("MenuScene");
    stepFrames(1);
    ASSERT_EQ(scene(), "MenuScene");
    ASSERT_TRUE(CheckInternet::Instance());
    EXPECT_TRUE(CheckInternet::Instance()->PanelToShow) << "its panel came with it";
    online(false);
    stepSeconds(10.5);
    EXPECT_TRUE(frozen());
    EXPECT_TRUE(CheckInternet::Instance()->PanelToShow->activeInHierarchy());
}

} // namespace
