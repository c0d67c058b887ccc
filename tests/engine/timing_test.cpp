/*
 * Checks delayed calls, routines and clocks by stepping the engine through simulated frames, with
 * no real waiting. A component notes what ran and at which real time, while the tests vary the
 * time scale, cancel calls, and deactivate or destroy the object. Delayed calls are made by name,
 * so the operations have to be registered before they are asked for. Routines are coroutines that
 * give up control at each wait and are resumed as frames run.
 */
#include "engine_fixture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Notes when each timed thing happened, in real time.
class Timed : public Component {
public:
    std::vector<std::string> events;
    // Stays at -1 until the call has run, so a test can tell a missing call from one at time zero.
    double fired = -1;
    // Counted by both the repeating call and the endless routine.
    int ticks = 0;

    void Fire() {
        fired = engine().time().realtimeSinceStartup();
        events.push_back("Fire");
    }
    void Tick() { ++ticks; }

    Routine scaledWait(double s) {
        co_await seconds(s);
        // The label holds real time in hundredths of a second, even for the scaled wait: 2.5 s
        // gives "scaled@250". Rounding keeps small floating-point errors out of the text.
        events.push_back("scaled@" + std::to_string(std::lround(engine().time().realtimeSinceStartup() * 100)));
    }
    Routine realWait(double s) {
        co_await realSeconds(s);
        events.push_back("real@" + std::to_string(std::lround(engine().time().realtimeSinceStartup() * 100)));
    }
    Routine nested() {
        events.push_back("outer-begin");
        // The caller waits here until the inner routine has finished, across whatever frames that
        // takes.
        co_await inner();
        events.push_back("outer-end");
    }
    Routine inner() {
        events.push_back("inner-begin");
        co_await nextFrame();
        events.push_back("inner-end");
    }
    Routine forever() {
        // Has no end of its own; it runs until it is stopped or its object is deactivated.
        while (true) {
            co_await nextFrame();
            ++ticks;
        }
    }
    Routine throwsAfterAFrame() {
        // Waiting first means the exception is thrown while a frame is resuming the routine, not
        // inside the call that started it.
        co_await nextFrame();
        throw std::runtime_error("routine broke");
    }
};

class TimingTest : public testing_support::EngineTest {
protected:
    TimingTest() {
        // The names given here are the ones invoke and invokeRepeating look up.
        engine().operations().type<Timed>("Timed").op("Fire", &Timed::Fire).op("Tick", &Timed::Tick);
        obj = &engine().createObject("timed");
        t = &obj->addComponent<Timed>();
    }
    GameObject* obj;
    Timed* t;
};

TEST_F(TimingTest, DelayedCallFollowsTheTimeScale) {
    struct Case {
        float scale;
        double delay;
        double realSecondsExpected; // < 0: never within the run
    };
    // A delay of 1.1 at quarter speed takes 1.1 / 0.25 = 4.4 real seconds, within the 6 seconds
    // run below; at scale 0 it does not come due.
    const Case cases[] = {{1.0f, 1.1, 1.1}, {0.25f, 1.1, 4.4}, {0.0f, 1.1, -1}};
    for (const auto& c : cases) {
        restart();
        // After a restart the operation is registered again and a new object is made; the
        // fixture's obj and t are not used in this loop.
        engine().operations().type<Timed>("Timed").op("Fire", &Timed::Fire);
        auto& timed = engine().createObject("timed").addComponent<Timed>();
        engine().time().setTimeScale(c.scale);
        timed.invoke("Fire", static_cast<float>(c.delay));
        stepSeconds(6.0);
        if (c.realSecondsExpected < 0) {
            EXPECT_EQ(timed.fired, -1) << "scale " << c.scale;
            // At scale 0 the call is held back, not dropped.
            EXPECT_TRUE(timed.isInvoking("Fire"));
        } else {
            // Calls run on frame boundaries, so up to one frame late is allowed, but not early;
            // 1e-9 covers rounding in the summed frame times.
            EXPECT_NEAR(timed.fired, c.realSecondsExpected, 1.0 / 60 + 1e-9) << "scale " << c.scale;
            EXPECT_GE(timed.fired + 1e-9, c.realSecondsExpected) << "never early, scale " << c.scale;
            EXPECT_FALSE(timed.isInvoking("Fire"));
        }
    }
}

TEST_F(TimingTest, ScaledWaitsStandStillAtZeroWhileRealWaitsRun) {
    engine().time().setTimeScale(0.0f);
    t->startRoutine(t->scaledWait(0.5));
    t->startRoutine(t->realWait(0.5));
    stepSeconds(2.0);
    EXPECT_EQ(t->events, (std::vector<std::string>{"real@50"}));
    EXPECT_EQ(engine().time().time(), 0.0);
    // The scaled wait has made no progress in the first 2 seconds, so its full 0.5 starts counting
    // now and ends at 2.5.
    engine().time().setTimeScale(1.0f);
    stepSeconds(0.5);
    EXPECT_EQ(t->events, (std::vector<std::string>{"real@50", "scaled@250"}));
}

TEST_F(TimingTest, ScaledWaitAtQuarterSpeedTakesFourTimesTheRealTime) {
    engine().time().setTimeScale(0.25f);
    t->startRoutine(t->scaledWait(1.1));
    // Stops one frame short of 4.4 seconds, so the single frame after it shows that the wait ends
    // neither early nor late.
    stepSeconds(4.4 - 1.0 / 60);
    EXPECT_TRUE(t->events.empty());
    stepFrames(1);
    EXPECT_EQ(t->events, (std::vector<std::string>{"scaled@440"}));
}

TEST_F(TimingTest, CancelAndRepeat) {
    t->invoke("Fire", 1.0f);
    t->invokeRepeating("Tick", 0.5f, 0.5f);
    stepSeconds(0.5);
    // Cancels by name, half a second before the call is due; the repeating Tick must carry on.
    t->cancelInvoke("Fire");
    stepSeconds(2.0);
    EXPECT_EQ(t->fired, -1);
    EXPECT_EQ(t->ticks, 5); // 0.5, 1.0, 1.5, 2.0, 2.5
    // Without a name it cancels everything still pending on the component.
    t->cancelInvoke();
    stepSeconds(2.0);
    EXPECT_EQ(t->ticks, 5);
    EXPECT_FALSE(t->isInvoking());
    // An unknown name is refused at once, not when the delay runs out.
    EXPECT_THROW(t->invoke("NoSuchOperation", 1.0f), OperationError);
}

TEST_F(TimingTest, NestedRoutineRunsInlineAndResumesItsCaller) {
    // Starting a routine runs it up to its first wait, so both begin lines are there before any
    // frame.
    t->startRoutine(t->nested());
    EXPECT_EQ(t->events, (std::vector<std::string>{"outer-begin", "inner-begin"}));
    // One frame finishes the inner routine and its caller; handing back control costs no extra
    // frame.
    stepFrames(1);
    EXPECT_EQ(t->events, (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end", "outer-end"}));
}

TEST_F(TimingTest, RoutinesStopWithDeactivationAndStopAll) {
    t->startRoutine(t->forever());
    stepFrames(3);
    EXPECT_EQ(t->ticks, 3);
    obj->setActive(false);
    // Made active again so that only the lost routine, not an inactive object, can explain the
    // unchanged count.
    obj->setActive(true);
    stepFrames(3);
    EXPECT_EQ(t->ticks, 3) << "deactivation stopped it for good";
    EXPECT_EQ(engine().scheduler().runningRoutines(), 0u);

    auto h = t->startRoutine(t->forever());
    t->startRoutine(t->forever());
    stepFrames(1);
    // Two routines add one each to the earlier 3. With one stopped, the next frame adds only one
    // more.
    EXPECT_EQ(t->ticks, 5);
    t->stopRoutine(h);
    stepFrames(1);
    EXPECT_EQ(t->ticks, 6);
    t->stopAllRoutines();
    stepFrames(2);
    EXPECT_EQ(t->ticks, 6);

    obj->setActive(false);
    EXPECT_FALSE(t->startRoutine(t->forever())) << "an inactive object cannot start routines";
}

TEST_F(TimingTest, DelayedCallSurvivesDeactivationButDiesWithDestruction) {
    t->invoke("Fire", 0.5f);
    obj->setActive(false);
    stepSeconds(1.0);
    EXPECT_GT(t->fired, 0) << "a pending call runs on an inactive object";

    auto& other = engine().createObject("other").addComponent<Timed>();
    bool ran = false;
    other.invoke("Fire", 0.5f);
    // The flag is passed as a parameter because parameters are copied into the coroutine, whereas
    // captures live in the temporary lambda, which is gone before the wait ends.
    other.startRoutine([](bool* flag) -> Routine {
        co_await seconds(0.5);
        *flag = true;
    }(&ran));
    engine().destroy(other.gameObject());
    // Runs well past the half second, so a call or routine that had outlived its object would have
    // shown itself.
    stepSeconds(1.0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(engine().scheduler().pendingCalls(), 0u);
}

TEST_F(TimingTest, RoutineThatStopsItselfAndOneThatThrows) {
    struct SelfStopper : Component {
        int after = 0;
        Routine run() {
            co_await nextFrame();
            // The running body is not cut off here: the first increment still happens, and the
            // wait after it is where the routine ends.
            gameObject().setActive(false); // stops this very routine
            ++after;
            co_await nextFrame();
            ++after;
        }
    };
    auto& s = engine().createObject("s").addComponent<SelfStopper>();
    s.startRoutine(s.run());
    t->startRoutine(t->throwsAfterAFrame());
    // Enough frames for the second increment to happen if the routine had survived. The thrown
    // error must end up in the log and not escape from the frame.
    stepFrames(3);
    EXPECT_EQ(s.after, 1) << "runs on to its next wait, then is gone";
    EXPECT_TRUE(engine().log().contains("routine broke", LogLevel::Error));
    EXPECT_EQ(engine().scheduler().runningRoutines(), 0u);
}

TEST_F(TimingTest, UntilAndFixedStep) {
    int fill = 0;
    int fixedSteps = 0;
    bool done = false;
    // Takes pointers as parameters for the same reason as above: the temporary lambda does not
    // last until the condition holds.
    t->startRoutine([](int* f, bool* d) -> Routine {
        co_await until([f] { return *f >= 3; });
        *d = true;
    }(&fill, &done));
    t->startRoutine([](int* n) -> Routine {
        // The three frames total 0.15 s, room for seven steps of 0.02, so it is this limit that
        // ends the count at 5.
        for (int i = 0; i < 5; ++i) {
            co_await fixedStep();
            ++*n;
        }
    }(&fixedSteps));
    for (int i = 0; i < 3; ++i) {
        // Checked before the increment, so on the last pass fill is still 2 and the routine must
        // still be waiting.
        EXPECT_FALSE(done);
        ++fill;
        engine().frame(0.05); // 2 fixed steps of 0.02 (remainder carried)
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(fixedSteps, 5);
}

TEST_F(TimingTest, ClocksAndFrameLengthLimits) {
    engine().time().setTimeScale(0.5f);
    engine().frame(1.0); // a hitch: scaled time is capped at a third of a second
    // The cap comes before the scale: 1/3 of a second at half speed is about 0.167. The unscaled
    // and real-time clocks still take the whole second.
    EXPECT_NEAR(engine().time().deltaTime(), 0.5f / 3.0f, 1e-6f);
    EXPECT_NEAR(engine().time().unscaledDeltaTime(), 1.0f, 1e-6f);
    EXPECT_DOUBLE_EQ(engine().time().realtimeSinceStartup(), 1.0);
    EXPECT_EQ(engine().time().frameCount(), 1);
    // A negative scale becomes 0, so scaled time can stand still but not run backwards.
    engine().time().setTimeScale(-2.0f);
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
}

} // namespace
