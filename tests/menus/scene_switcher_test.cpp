// The loading screen: its label, its pace and the load it ends with.
#include "menus/scene_switcher.h"

#include "menus_fixture.h"
#include "platform/loading/scene_loader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SceneSwitcherTest : public testing_support::MenusTest {};

// Halves go to the even neighbour: 0.125 is 12.5 % and becomes 12, while 0.375 is 37.5 % and
// becomes 38. Eighths are exact in a float, so these inputs really lie on the half.
TEST_F(SceneSwitcherTest, TheLabelRoundsToTheNearestPercentWithHalvesToTheEvenNeighbour) {
    struct Case {
        float fill;
        const char* text;
    };
    for (const Case c : {Case{0.0f, "0%"}, Case{0.125f, "12%"}, Case{0.375f, "38%"}, Case{0.625f, "62%"},
                         Case{0.875f, "88%"}, Case{0.004f, "0%"}, Case{0.996f, "100%"}, Case{1.0f, "100%"}})
        EXPECT_EQ(menus::roundedPercent(c.fill), c.text) << c.fill;
}

TEST_F(SceneSwitcherTest, APlainLoadRunsTheBarAtAThirdAndThenLoadsItsScene) {
    menus::SceneSwitcher* screen = nullptr;
    bootWith([&](engine::Scene& s) { screen = &loadingScreen(s, false, "GamePlay"); });
    // Added after the splash has booted, which is early enough because the load by name comes only
    // after the bar has run.
    engine().scenes().addToBuild("GamePlay", [](engine::Scene& s) { s.createObject("Level"); });
    ASSERT_NE(screen, nullptr);
    engine::Ref<engine::Image> fill = screen->loaderFill;
    engine::Ref<engine::Text> label = screen->loaderText;
    engine().time().setTimeScale(0.0f); // a loading screen shown from a paused screen runs anyway
    stepFrames(1);
    stepSeconds(0.9);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.0f) << "the bar waits its first second";
    // 0.9 s and 1.6 s make 2.5 s. Less the first second of waiting, the bar has run for 1.5 s of
    // its 3 s and stands at half.
    stepSeconds(1.6); // 1.5 s into a 3 s bar
    EXPECT_NEAR(fill->fillAmount(), 0.5f, 0.02f);
    EXPECT_EQ(label->text, menus::roundedPercent(fill->fillAmount()));
    EXPECT_EQ(scene(), "Splash");
    // What remains is 1.5 s of bar and half a second of loading, about 2 s in all.
    const double arrived = secondsUntilScene("GamePlay");
    EXPECT_GT(arrived, 1.9);
    EXPECT_LT(arrived, 2.2);
}

TEST_F(SceneSwitcherTest, WithoutAnAnimatorThePaceIsLeftAloneAndTheBarRunsAtItsAuthoredSpeed) {
    bootWith([&](engine::Scene& s) {
        auto& screen = s.createObject("Loading");
        screen.setActive(false);
        auto& bar = s.createObject("loaderFill", &screen.transform());
        auto& fill = bar.addComponent<engine::Image>();
        fill.setFillAmount(0.0f);
        auto& clip = bar.addComponent<engine::FillClip>();
        clip.rate = 0.5f; // 2 s
        // No animator is assigned, and sceneName keeps its default, which has to be "MenuScene"
        // for the arrival below.
        auto& sw = screen.addComponent<menus::SceneSwitcher>();
        sw.loaderFill = fill;
        screen.setActive(true);
    });
    // With an animator this pace would slow the bar to an eleventh. Here there is nothing to set
    // it on, so the call must pass without effect.
    const std::vector<engine::Value> pace{11.0f};
    engine().operations().call(engine(), "SceneSwitcher.manageSpeed", pace);
    // Full at 2 s, already past the first wait: the load starts at 2 s and takes half a second.
    const double arrived = secondsUntilScene("MenuScene");
    EXPECT_GT(arrived, 2.4);
    EXPECT_LT(arrived, 2.7);
}

TEST_F(SceneSwitcherTest, APaceThatIsNoNumberIsRefusedAndTheBarKeepsItsSpeed) {
    menus::SceneSwitcher* screen = nullptr;
    bootWith([&](engine::Scene& s) { screen = &loadingScreen(s, false, "MenuScene"); });
    // A pace of 4 means a quarter of full speed, hence 0.25. The two values after it would divide
    // by zero or run the bar backwards, so the multiplier has to stay where it was.
    screen->manageSpeed(4.0f);
    for (float bad : {0.0f, -2.0f}) screen->manageSpeed(bad);
    EXPECT_FLOAT_EQ(screen->anim->getFloat("speedMultiplier"), 0.25f);
    EXPECT_TRUE(engine().log().contains("is no pace", engine::LogLevel::Warning));
}

} // namespace
