/*
 * Checks the values a curve gives between its keys, before the first and after the last, and what
 * adding a key does to those already there. The curves come from explicit keys or from the linear
 * and constant helpers, and are read back through evaluate.
 */
#include "engine/animation_curve.h"

#include <gtest/gtest.h>

using engine::AnimationCurve;
using engine::Keyframe;

TEST(AnimationCurveTest, EvaluatesHermiteSegmentsAndHoldsTheEndValuesOutside) {
    const AnimationCurve line = AnimationCurve::linear(1.0f, 2.0f, 3.0f, 6.0f);
    // Flat tangents make the segment a smoothstep; keys given out of order are sorted.
    const AnimationCurve ease({{1.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
    struct Case {
        const AnimationCurve& curve;
        float time;
        float value;
    };
    // The line rises (6 - 2) / (3 - 1) = 2 per second, so time 1.5 gives 2 + 0.5 * 2 = 3. The
    // smoothstep 3t^2 - 2t^3 at 0.25 is 0.1875 - 0.03125 = 0.15625. A curve without keys gives 0.
    const Case cases[] = {
        {line, 2.0f, 4.0f},   {line, 1.5f, 3.0f},  {line, 0.0f, 2.0f},   {line, 10.0f, 6.0f},
        {ease, 0.5f, 0.5f},   {ease, 0.25f, 0.15625f}, {ease, -1.0f, 0.0f}, {ease, 2.0f, 1.0f},
        {AnimationCurve(), 1.0f, 0.0f}, {AnimationCurve::constant(7.0f), 100.0f, 7.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve.evaluate(c.time), c.value, 1e-5f) << "at " << c.time;
}

TEST(AnimationCurveTest, AKeyAtAnExistingTimeReplacesIt) {
    AnimationCurve c = AnimationCurve::linear(0.0f, 0.0f, 1.0f, 1.0f);
    // Same time as the line's last key, so the count stays at 2 and the value there goes from 1 to
    // 3.
    c.addKey(Keyframe{1.0f, 3.0f, 0.0f, 0.0f});
    ASSERT_EQ(c.keys().size(), 2u);
    EXPECT_EQ(c.evaluate(1.0f), 3.0f);
}
