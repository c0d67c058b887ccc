/*
 * Exercises an animator's named parameters and the components that play over time beside it.
 * Parameters are set and read directly, while fill clips and particle systems move on as the
 * fixture steps frames of a chosen length. A fill clip reads the animator's speedMultiplier on its
 * own object and writes the fill amount of an image, so the tests change the parameter, step, and
 * compare the amount reached.
 */
#include "engine/animator.h"
#include "engine/effects.h"
#include "engine/ui.h"

#include "engine_fixture.h"

#include <string>

using namespace engine;

namespace {

class AnimatorTest : public testing_support::EngineTest {
protected:
    AnimatorTest() : object(engine().createObject("loading")), animator(object.addComponent<Animator>()) {}
    // Has to stay declared before animator, whose initialiser uses it: members are initialised in
    // the order of declaration.
    GameObject& object;
    Animator& animator;
};

TEST_F(AnimatorTest, ParametersKeepTheirTypeAndMistakesAreReportedOnce) {
    EXPECT_EQ(animator.getInteger("Attack"), 0) << "a parameter never set reads as its default";
    EXPECT_FALSE(animator.hasParameter("Attack"));

    animator.setInteger("Attack", 3);
    animator.setFloat("speedMultiplier", 2.5f);
    animator.setBool("Run", true);
    EXPECT_EQ(animator.getInteger("Attack"), 3);
    EXPECT_FLOAT_EQ(animator.getFloat("speedMultiplier"), 2.5f);
    EXPECT_TRUE(animator.getBool("Run"));

    // Using "Attack" as a float neither changes it nor reads it; the mistake is logged once, not per call.
    animator.setFloat("Attack", 9.0f);
    EXPECT_EQ(animator.getFloat("Attack"), 0.0f);
    animator.setFloat("Attack", 9.0f);
    EXPECT_EQ(animator.getInteger("Attack"), 3);
    // Three uses with the wrong type came before this, two sets and one get, and together they may
    // leave one line in the log.
    int warnings = 0;
    for (const auto& line : engine().log().lines())
        if (line.text.find("'Attack' is a int, used as a float") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

// consumeTrigger reports whether the trigger was set and clears it in the same call, so a second
// call right after it gives false.
TEST_F(AnimatorTest, ATriggerStaysSetUntilConsumedOrReset) {
    EXPECT_FALSE(animator.consumeTrigger("Pounce"));
    animator.setTrigger("Pounce");
    stepFrames(3);
    EXPECT_TRUE(animator.isTriggerSet("Pounce")) << "frames alone do not clear a trigger";
    EXPECT_TRUE(animator.consumeTrigger("Pounce"));
    EXPECT_FALSE(animator.consumeTrigger("Pounce")) << "one set, one consumption";
    animator.setTrigger("Pounce");
    animator.resetTrigger("Pounce");
    EXPECT_FALSE(animator.isTriggerSet("Pounce"));
}

TEST_F(AnimatorTest, FillClipFollowsTheSpeedParameterAndStopsAtOne) {
    auto& image = object.addComponent<Image>();
    image.setFillAmount(0.0f);
    auto& clip = object.addComponent<FillClip>();
    clip.rate = 0.25f; // per second at speed 1
    // The limit on a frame's length has to be at least the 0.4 s stepped below, or the frames
    // would count for less and the amounts would not match.
    engine().time().setMaximumDeltaTime(1.0f);

    // Adds 0.25 * 1 * 0.4 = 0.1.
    stepFrames(1, 0.4); // no parameter yet: speed 1
    EXPECT_NEAR(image.fillAmount(), 0.1f, 1e-5f);
    animator.setFloat("speedMultiplier", 2.0f);
    // Adds 0.25 * 2 * 0.4 = 0.2 to the 0.1 already there. The new speed affects later frames and
    // doesn't rescale what was filled before.
    stepFrames(1, 0.4);
    EXPECT_NEAR(image.fillAmount(), 0.3f, 1e-5f);
    animator.setFloat("speedMultiplier", 0.0f);
    stepFrames(5, 0.4);
    EXPECT_NEAR(image.fillAmount(), 0.3f, 1e-5f);

    // Scaled time stands still at time scale 0 unless the clip runs on real time.
    animator.setFloat("speedMultiplier", 1.0f);
    engine().time().setTimeScale(0.0f);
    stepFrames(1, 0.4);
    EXPECT_NEAR(image.fillAmount(), 0.3f, 1e-5f);
    clip.unscaledTime = true;
    stepFrames(1, 0.4);
    EXPECT_NEAR(image.fillAmount(), 0.4f, 1e-5f);

    animator.setEnabled(false);
    stepFrames(1, 0.4);
    EXPECT_NEAR(image.fillAmount(), 0.4f, 1e-5f) << "a disabled animator holds its clip";
    animator.setEnabled(true);
    animator.setFloat("speedMultiplier", 50.0f);
    // Each frame would add 0.25 * 50 * 0.4 = 5, so the amount has to be cut off at 1.
    stepFrames(2, 0.4);
    EXPECT_FLOAT_EQ(image.fillAmount(), 1.0f);
}

TEST_F(AnimatorTest, FillClipDrivesItsTargetAndNotAnotherImageOnceTheTargetIsGone) {
    auto& own = object.addComponent<Image>();
    own.setFillAmount(0.0f);
    auto& barObject = engine().createObject("bar");
    auto& bar = barObject.addComponent<Image>();
    bar.setFillAmount(0.0f);
    auto& clip = object.addComponent<FillClip>();
    // Without a target the clip fills the image on its own object, as in the test above. With one
    // set, that image must stay untouched.
    clip.target = bar;
    stepFrames(1, 0.25);
    EXPECT_NEAR(bar.fillAmount(), 0.25f, 1e-5f);
    EXPECT_EQ(own.fillAmount(), 0.0f);
    engine().destroy(barObject);
    // The destroyed target must not make the clip fall back to its own object's image, which would
    // start filling an unrelated picture.
    stepFrames(2, 0.25);
    EXPECT_EQ(own.fillAmount(), 0.0f);
}

TEST_F(AnimatorTest, ParticlesPlayForTheirDurationOrLoop) {
    auto& once = engine().createObject("burst").addComponent<ParticleSystem>();
    once.duration = 1.0f;
    auto& looping = engine().createObject("dust").addComponent<ParticleSystem>();
    looping.duration = 1.0f;
    looping.loop = true;
    auto& endless = engine().createObject("smoke").addComponent<ParticleSystem>();
    // Set after the component was added to an active object, so the object is switched off and on
    // to make it become active again with the flag in place.
    endless.playOnAwake = true;
    endless.gameObject().setActive(false);
    endless.gameObject().setActive(true);
    EXPECT_TRUE(endless.isPlaying()) << "plays when it becomes active";

    once.play();
    looping.play();
    stepSeconds(0.5, 0.05);
    once.play(); // already playing: goes on, no restart
    // Now 1.1 s have passed since the first play, so the 1 s burst is over. Had the second play
    // restarted it, it would stand at 0.6 s and still be playing. The looping one has wrapped
    // round to 0.1 s.
    stepSeconds(0.6, 0.05);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_NEAR(looping.time(), 0.1f, 1e-3f);
    stepSeconds(5.0, 0.05);
    EXPECT_TRUE(endless.isPlaying());

    looping.gameObject().setActive(false);
    EXPECT_FALSE(looping.isPlaying()) << "deactivating stops it";
    looping.play();
    EXPECT_FALSE(looping.isPlaying()) << "an inactive system does not start";
    looping.gameObject().setActive(true);
    looping.play();
    looping.stop();
    EXPECT_FALSE(looping.isPlaying());
}

} // namespace
