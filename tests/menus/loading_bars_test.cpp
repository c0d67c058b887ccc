// The self-running bar parts: the fake percentage, the two fill animators and the hiding timer.
#include "menus/loading_bars.h"

#include "menus_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LoadingBarsTest : public testing_support::MenusTest {
protected:
    // An object with `T` whose first child holds the image it fills.
    template <class T>
    T& barWithChild(engine::Image** image) {
        // The object stays inactive while it is put together, so T is enabled by the last
        // setActive, when the child and its empty image are already in place for it to find.
        auto& o = engine().createObject("bar");
        o.setActive(false);
        auto& child = engine().createObject("fill", &o.transform());
        *image = &child.addComponent<engine::Image>();
        (*image)->setFillAmount(0.0f);
        auto& c = o.addComponent<T>();
        o.setActive(true);
        return c;
    }
};

// At 20 points a second, 100 points take 100 / 20 = 5 seconds, which is the hiding time checked
// after the loop.
TEST_F(LoadingBarsTest, LoadingProgressReachesAHundredInFiveSecondsAtTwentyAndThenHidesItself) {
    auto& o = engine().createObject("LoadingProgress");
    o.setActive(false);
    auto& slider = engine().createObject("slider", &o.transform()).addComponent<engine::Slider>();
    auto& label = engine().createObject("amount", &o.transform()).addComponent<engine::Text>();
    auto& bar = o.addComponent<menus::LoadingProgress>();
    bar.slider = slider;
    bar.ShowLoadingAmount = label;
    bar.multiplaxer = 20;
    // Time is frozen before the bar is shown, so the later check for a scale of 1 passes only if
    // enabling the bar restores it.
    engine().time().setTimeScale(0.0f);
    o.setActive(true);
    EXPECT_EQ(label.text, "0%");
    EXPECT_FLOAT_EQ(engine().time().timeScale(), 1.0f);

    int highest = 0;
    double hiddenAt = -1.0;
    // The loop ends at the first frame that finds the object hidden. If that never happens within
    // 360 frames, hiddenAt stays at -1 and the check against 5.0 fails.
    for (int frame = 0; frame < 360 && hiddenAt < 0.0; ++frame) {
        stepFrames(1);
        const int shown = std::stoi(label.text);
        EXPECT_LE(shown, 100) << "at frame " << frame;
        highest = std::max(highest, shown);
        if (!o.activeSelf()) hiddenAt = engine().time().realtimeSinceStartup();
        else EXPECT_NEAR(slider.value(), bar.loadingProgress / 100.0f, 1e-6f);
    }
    EXPECT_NEAR(hiddenAt, 5.0, 2.0 / 60.0);
    // The top value may be 99 or 100, because the object can hide before a label of exactly 100 is
    // seen.
    EXPECT_GE(highest, 99);

    // Shown again, it counts from zero.
    o.setActive(true);
    EXPECT_EQ(label.text, "0%");
    EXPECT_FLOAT_EQ(bar.loadingProgress, 0.0f);
}

TEST_F(LoadingBarsTest, FillAnimatorsStopExactlyAtTheirEndPointAfterItsTime) {
    struct Case {
        bool loadingKind; // FilledLoading grows a tenth of the bar a second instead of 0.6
        float endpoint;
        double seconds;
        float finalFill;
    };
    // The end point is also the running time, at 60 points a second. For 50 that is 50 / 60 =
    // 0.833 s: at 0.6 a second the fill reaches 0.5, at a tenth a second only 0.0833, which is 50
    // / 600.
    const Case cases[] = {
        {false, 50.0f, 50.0 / 60.0, 0.5f},
        {false, 80.0f, 80.0 / 60.0, 0.8f}, // SetEndpoint(80): 0.8 in 1.33 s
        {true, 50.0f, 50.0 / 60.0, 50.0f / 600.0f},
    };
    for (const Case& c : cases) {
        restart();
        menus::registerOperations(engine().operations());
        engine::Image* image = nullptr;
        if (c.loadingKind) {
            barWithChild<menus::FilledLoading>(&image);
        } else {
            auto& f = barWithChild<menus::filled>(&image);
            // A fill left over from before makes the zero check meaningful, since the helper
            // already hands the image over empty.
            image->setFillAmount(0.3f);
            f.SetEndpoint(c.endpoint); // restarts from empty
            EXPECT_FLOAT_EQ(image->fillAmount(), 0.0f);
        }
        SCOPED_TRACE(testing::Message() << "endpoint " << c.endpoint << (c.loadingKind ? " loading" : ""));
        // This stops two frames short of the end, and the next step of three frames lands one
        // frame past it, so both sides of the finish are checked.
        stepSeconds(c.seconds - 2.0 / 60.0);
        EXPECT_LT(image->fillAmount(), c.finalFill);
        stepSeconds(3.0 / 60.0);
        EXPECT_NEAR(image->fillAmount(), c.finalFill, 1e-5f);
        stepSeconds(1.0);
        EXPECT_NEAR(image->fillAmount(), c.finalFill, 1e-5f) << "it stops there";
    }
}

TEST_F(LoadingBarsTest, ADisabledFillAnimatorEmptiesAndStartsOverWhenShownAgain) {
    engine::Image* image = nullptr;
    auto& f = barWithChild<menus::filled>(&image);
    stepSeconds(0.5);
    EXPECT_GT(image->fillAmount(), 0.0f);
    f.gameObject().setActive(false);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.0f);
    EXPECT_FLOAT_EQ(f.stratpoint, 0.0f);
    f.gameObject().setActive(true);
    // No end point is set in this test, so the final 0.5 also pins the default of 50.
    stepSeconds(2.0);
    EXPECT_NEAR(image->fillAmount(), 0.5f, 1e-5f);
}

TEST_F(LoadingBarsTest, AFillAnimatorWithoutAChildImageSaysSoAndLeavesNothingBroken) {
    auto& o = engine().createObject("bare");
    auto& f = o.addComponent<menus::filled>();
    stepSeconds(1.0);
    f.SetEndpoint(80.0f);
    stepSeconds(1.0);
    EXPECT_TRUE(engine().log().contains("has no child to fill", engine::LogLevel::Warning));
}

TEST_F(LoadingBarsTest, LoadingScriptHidesItsObjectAfterItsTimeOnTheGameClock) {
    auto& o = engine().createObject("LoadingScript");
    o.setActive(false);
    // The time is set while the object is inactive, so it is already 2 when the script is enabled.
    // The running seconds add up to 1.0 + 0.9 = 1.9, still shown, then 2.1, hidden; the 5 frozen
    // seconds count for nothing.
    o.addComponent<menus::LoadingScript>().time = 2.0f;
    o.setActive(true);
    stepSeconds(1.0);
    engine().time().setTimeScale(0.0f);
    stepSeconds(5.0);
    EXPECT_TRUE(o.activeSelf()) << "an engine timer stands still while time is frozen";
    engine().time().setTimeScale(1.0f);
    stepSeconds(0.9);
    EXPECT_TRUE(o.activeSelf());
    stepSeconds(0.2);
    EXPECT_FALSE(o.activeSelf());
}

} // namespace
