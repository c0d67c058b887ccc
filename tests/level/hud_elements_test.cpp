// The HUD's elements: points and their progress reports and coins, the praise effect, ability counts and
// overlays, the eat fill, and the controls around attacks.
#include "hud_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace hud_test {
namespace {

class HudElements : public HudScene {
protected:
    // Call after build(): the short run lets the components start, and closing the objective panel
    // then puts the HUD into play.
    void intoPlay() {
        run(0.2);
        hud->DisableObjectivePanel();
    }
    // A level of ten objectives met by progress reports, so that Progress counts the reports.
    void trackTenObjectives() {
        // Ten is more than any test here reports, so the list is never completed. Progress is
        // zeroed after the setup so that counting starts from a known value.
        tracker->InitObjeiveMech(std::vector<level::Objective>(10), level::TargetAnimal::Goat, level::PointsBar::None);
        tracker->Progress = 0;
    }
    int praiseShown() const {
        int n = 0;
        for (const auto& effect : hud->PerfactAttacksound) n += shown(effect) ? 1 : 0;
        return n;
    }
};

// The fill is the total divided by 1000 and stops at 1, so 500 gives 0.5 and 1041 still gives 1.
// Reports need a total strictly above 1000: exactly 1000 sends none, while adding 0 at 1001 sends
// another.
TEST_F(HudElements, PointsAboveAThousandReportProgressOnEveryCall) {
    playLevel(19, 0);
    PrefsManager::SetCoinsValue(70);
    build();
    intoPlay();
    trackTenObjectives();
    struct Step {
        int points;
        const char* text;
        float fill;
        int progress;
    };
    const Step steps[] = {{500, "500", 0.5f, 0}, {500, "1000", 1.0f, 0}, {1, "1001", 1.0f, 1},
                          {0, "1001", 1.0f, 2},  {40, "1041", 1.0f, 3}};
    for (const Step& s : steps) {
        hud->PointsCounter(s.points);
        EXPECT_EQ(pointsText->text, s.text);
        EXPECT_FLOAT_EQ(pointsFill->fillAmount(), s.fill) << s.text;
        EXPECT_EQ(tracker->Progress, s.progress) << s.text;
    }
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 70); // levels pay on the complete screen, not per point
}

// The calls add up to 1180, so 100 coins become 1280. The last two totals, 1140 and 1180, are past
// the 1000 mark that makes a level report, yet progress stays at 0.
TEST_F(HudElements, FreeModePaysEveryPointAsCoinsAndReportsNothing) {
    playFreeMode();
    PrefsManager::SetCoinsValue(100);
    build();
    intoPlay();
    for (int points : {40, 100, 1000, 40}) hud->PointsCounter(points);
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 1280);
    EXPECT_EQ(pointsText->text, "1180");
    EXPECT_EQ(tracker->Progress, 0);
}

TEST_F(HudElements, PraiseEffectShowsOnPropPointsAndBlocksForOneSecond) {
    playLevel(8, 0);
    build();
    intoPlay();
    trackTenObjectives();
    hud->PointsCounter(40);
    EXPECT_EQ(praiseShown(), 1);
    EXPECT_TRUE(hud->isEffectOn);
    run(0.5);
    hud->PointsCounter(40); // neither a second effect nor a longer one
    EXPECT_EQ(praiseShown(), 1);
    // Now 1.05 s after the first effect. Had the second call restarted the second, the effect
    // would have lasted until 1.5 s.
    run(0.55);
    EXPECT_EQ(praiseShown(), 0);
    EXPECT_FALSE(hud->isEffectOn);

    // Other points show nothing but still hold the next effect back for a second.
    hud->PointsCounter(100);
    EXPECT_EQ(praiseShown(), 0);
    EXPECT_TRUE(hud->isEffectOn);
    hud->PointsCounter(40);
    EXPECT_EQ(praiseShown(), 0);
    // The hold started by the 100 points has run out, so the next 40 points show an effect again.
    run(1.05);
    hud->PointsCounter(40);
    EXPECT_EQ(praiseShown(), 1);
}

TEST_F(HudElements, ZeroPointsOnAnEmptyCounterStartNoEffect) {
    playLevel(19, 0);
    build();
    intoPlay();
    hud->PointsCounter(0);
    EXPECT_FALSE(hud->isEffectOn);
    EXPECT_EQ(pointsText->text, "0");
    // No delayed switch-off may be left pending either, since no effect was started.
    EXPECT_FALSE(hud->isInvoking("OffEffect"));
}

TEST_F(HudElements, AbilityCountsShowAdWhenNoChargesAreLeftAndZeroForACountBelowZero) {
    playLevel(8, 0);
    // Set before build(), because the HUD takes its first counts from the profile when it starts.
    PrefsManager::SetAbalityStatus(2, -3); // out of range in the profile: none left, shown as 0
    build();
    intoPlay();
    EXPECT_EQ(hud->AllAbilityCount[2]->text, "0");
    EXPECT_EQ(hud->AllAbilityCount[0]->text, "1") << "a fresh profile holds one charge";
    // Exactly zero reads as AD, but anything below zero reads as 0. The smallest int is included
    // because negating it would overflow.
    const std::pair<int, const char*> cases[] = {
        {0, "AD"}, {3, "3"}, {-1, "0"}, {std::numeric_limits<int>::min(), "0"}, {12, "12"}};
    for (const auto& [count, text] : cases) {
        hud->UpdateAbilityCount(count, 3);
        EXPECT_EQ(hud->AllAbilityCount[3]->text, text) << count;
    }
    hud->UpdateAbilityCount(2, 7); // no such slot: nothing else changes
    EXPECT_EQ(hud->AllAbilityCount[4]->text, "1");
}

TEST_F(HudElements, EachAbilityFillGoesToItsOwnButton) {
    playLevel(8, 0);
    build();
    intoPlay();
    // The setters are in the order in which build() fills the overlays, so index i means the same
    // ability in both lists.
    const std::vector<std::function<void(float)>> setters = {
        [&](float v) { hud->UpdateFireEffectValue(v); },     [&](float v) { hud->UpdateSnowEffectValue(v); },
        [&](float v) { hud->UpdateFireBallEffectValue(v); }, [&](float v) { hud->UpdateVenomEffectValue(v); },
        [&](float v) { hud->UpdateAirFireEffectValue(v); }};
    for (std::size_t i = 0; i < setters.size(); ++i) {
        // Everything is cleared before each setter, so a value written to the wrong button shows
        // up in the comparison.
        for (auto* overlay : overlays) overlay->setFillAmount(0.0f);
        setters[i](0.25f);
        for (std::size_t j = 0; j < overlays.size(); ++j)
            EXPECT_FLOAT_EQ(overlays[j]->fillAmount(), i == j ? 0.25f : 0.0f) << i << " " << j;
    }
}

struct EatCase {
    float timeScale;
    int frames; // frames of 1/60 s until the fill is full
};

class HudEating : public HudElements, public ::testing::WithParamInterface<EatCase> {};

TEST_P(HudEating, FillFollowsTheTimeScaleAndReportsOnceWhenFull) {
    const EatCase& c = GetParam();
    playLevel(8, 0);
    build();
    intoPlay();
    trackTenObjectives();
    // Changed after intoPlay(), so the HUD's opening steps run at normal speed and just the eating
    // is scaled.
    engine().time().setTimeScale(c.timeScale);
    hud->StartEating();
    // Stops one frame short of full, which pins the completion and its report to the single frame
    // that follows.
    stepFrames(c.frames - 1);
    EXPECT_LT(eatFill->fillAmount(), 1.0f);
    EXPECT_EQ(tracker->Progress, 0);
    stepFrames(1);
    EXPECT_EQ(eatFill->fillAmount(), 1.0f);
    EXPECT_EQ(tracker->Progress, 1);
    EXPECT_FALSE(hud->isStartEating);
    stepFrames(50);
    EXPECT_EQ(tracker->Progress, 1);
}

// Both cases cover the same scaled time: 200/60 s at full speed and 400/60 s at half speed are
// each about 3.33 s.
INSTANTIATE_TEST_SUITE_P(Scales, HudEating, ::testing::Values(EatCase{1.0f, 200}, EatCase{0.5f, 400}));

TEST_F(HudElements, AttackHidesTheControlsAndMapUntilItEnds) {
    playLevel(8, 0);
    build();
    intoPlay();
    // Made under the controls canvas, so the canvas group's raycast setting decides whether a
    // click reaches it.
    auto& attackButton = child<engine::Button>(*hud->controlsCanvas, "RandomAttack");
    // The listener does nothing, because the test looks at whether the click gets through, not at
    // what it does.
    attackButton.addListener([] {});

    hud->HideAttackCanvas();
    EXPECT_EQ(controls->alpha(), 0.0f);
    EXPECT_EQ(mapGroup->alpha(), 0.0f);
    EXPECT_FALSE(controls->blocksRaycasts);
    EXPECT_FALSE(engine::clickByName(engine(), "RandomAttack"));

    hud->ShowAttackCanvas();
    EXPECT_EQ(controls->alpha(), 1.0f);
    EXPECT_EQ(mapGroup->alpha(), 1.0f);
    EXPECT_TRUE(controls->blocksRaycasts);
    EXPECT_TRUE(engine::clickByName(engine(), "RandomAttack"));
}

// Hiding works in two ways: the controls are deactivated, while the map is made transparent
// through its group.
TEST_F(HudElements, HidingGameplayTakesThePraiseEffectsWithIt) {
    playLevel(8, 0);
    build();
    intoPlay();
    hud->PointsCounter(40);
    ASSERT_EQ(praiseShown(), 1);
    hud->HideGamePlay();
    EXPECT_EQ(praiseShown(), 0);
    EXPECT_FALSE(shown(hud->controlsCanvas));
    EXPECT_EQ(mapGroup->alpha(), 0.0f);

    // intoPlay() has already closed this panel, so it is opened by hand to give ShowGamePlay
    // something to close.
    hud->ObjectivePanelMain->setActive(true);
    hud->ShowGamePlay();
    EXPECT_FALSE(shown(hud->ObjectivePanelMain));
    EXPECT_TRUE(shown(hud->controlsCanvas));
    EXPECT_EQ(mapGroup->alpha(), 1.0f);
}

} // namespace
} // namespace hud_test
