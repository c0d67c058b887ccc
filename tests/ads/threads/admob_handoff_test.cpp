// The hand-off from the ad network's thread to the main thread, with callbacks arriving while frames run
// (the network out of lockstep): run under ThreadSanitizer, any handler that touched game state from the
// network's thread would show here as a race.
#include "../ads_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace ads_test;

class HandoffTest : public AdsTest {
protected:
    HandoffTest() {
        sdk().worker().setLockstep(false);
        UnitBehaviour quick;
        quick.latency = 0.02;
        quick.showSeconds = 0.05;
        for (auto f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
            sdk().setBehaviour(f, quick);
    }

    // Frames until every answer due has been delivered and what it posted has run.
    void settle() {
        stepSeconds(0.5);
        sdk().worker().waitIdle();
        stepFrames(2);
    }
};

TEST_F(HandoffTest, EveryWatchedAdGrantsOnceWhileCallbacksArriveDuringFrames) {
    Units u;
    u.banner = u.rect = u.inter = u.rewarded = u.rewardedInter = 2;
    auto& m = placeManager(u);
    stepSeconds(1.5);
    int asked = 0, ready = 0;
    for (int frame = 0; frame < 2400; ++frame) {
        // A player meets one full-screen ad at a time.
        const bool free = sdk().onScreen().empty();
        switch (free ? frame % 12 : -1) {
        case 0: asked += m.playRewardedVideo("") ? 1 : 0; break;
        case 4: asked += m.showInterstitial("", true) ? 1 : 0; break;
        case 8: asked += m.playInterstitialRewardedVideo() ? 1 : 0; break;
        case 10: (frame % 24 == 10) ? m.showBanner() : m.ShowRectBanner(); break;
        default: break;
        }
        // What the driver reads of the handlers, every frame, while the network answers.
        ready += static_cast<int>(m.handlerStates().size());
        engine().frame(1.0 / 60.0);
        // The network answers on the wall clock: paced, the count of shows no longer hangs on how fast the
        // machine runs frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    settle();
    const int shown = sdk().shows(AdFormat::Rewarded) + sdk().shows(AdFormat::Interstitial) +
                      sdk().shows(AdFormat::RewardedInterstitial);
    EXPECT_EQ(ready, 2400 * 10);
    EXPECT_GT(asked, 100) << "ads kept coming back after each show";
    // An ask the manager took can still miss its show when the network ends the last ad in between; what
    // must hold exactly is one grant per ad shown.
    EXPECT_GE(shown, asked * 9 / 10);
    EXPECT_EQ(grants(), shown);
}

TEST_F(HandoffTest, AGameEndingWithAnswersInFlightRunsNoneOfThemAfterwards) {
    for (int run = 0; run < 5; ++run) {
        restartGame();
        sdk().worker().setLockstep(false);
        auto& m = placeManager();
        stepSeconds(1.2);
        m.playRewardedVideo("");
        m.showBanner();
        auto ran = std::make_shared<std::atomic<int>>(0);
        std::weak_ptr<std::atomic<int>> held = ran;
        sdk().worker().after(0.0, [ran] { ++*ran; });
        sdk().worker().after(60.0, [ran] { *ran += 100; });
        ran.reset();
        stepFrames(run); // the show's answers are somewhere between scheduled and running
        auto keep = held.lock();
        restartGame(); // the old engine goes with answers in flight
        ASSERT_TRUE(keep);
        EXPECT_LT(*keep, 100) << "an answer that was not due ran after the game ended";
        EXPECT_EQ(keep.use_count(), 1) << "the callbacks' captures were released";
    }
}

} // namespace
