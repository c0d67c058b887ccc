/*
 * Drives a real engine frame by frame and checks when it calls component hooks, when destroyed
 * objects really go, and what becomes of errors thrown by game code. Most tests attach small
 * components that write into a shared journal or throw, change the scene, step some frames and
 * compare the journal or the log. Creation and activation call hooks at once, while destruction is
 * queued until the end of the frame, so a frame has to run before its effects can be checked. The
 * later tests cover lookups, transform maths, and handles that outlive their engine.
 */
#include "engine_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainAllocator = true; // components come from the sanitizer's allocator
#else
constexpr bool kPlainAllocator = false;
#endif

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Records every lifecycle call as "name:hook".
class Probe : public Component {
public:
    // The journal is borrowed, not owned, and must stay alive as long as the probe can still
    // receive hooks.
    explicit Probe(std::vector<std::string>* journal) : journal_(journal) {}
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void fixedUpdate() override { note("fixedUpdate"); }
    void lateUpdate() override { note("lateUpdate"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }

private:
    // The object's name is read at the moment of the call, so it has to be reachable even from
    // onDestroy.
    void note(const char* hook) { journal_->push_back(gameObject().name() + ":" + hook); }
    std::vector<std::string>* journal_;
};

class LifecycleTest : public testing_support::EngineTest {
protected:
    std::vector<std::string> journal;
    // Hands over the journal and leaves it empty, so an expectation sees only the calls made since
    // the previous take.
    std::vector<std::string> take() { return std::exchange(journal, {}); }
};

using Journal = std::vector<std::string>;

TEST_F(LifecycleTest, HooksRunInOrderThroughActivationFramesAndDestruction) {
    auto& parent = engine().createObject("p");
    // The parent is switched off before the child and the probes are added; otherwise awake and
    // onEnable would run inside addComponent.
    parent.setActive(false);
    auto& child = engine().createObject("c", &parent.transform());
    parent.addComponent<Probe>(&journal);
    child.addComponent<Probe>(&journal);
    EXPECT_TRUE(take().empty()) << "nothing wakes under an inactive parent";

    // The steps build on one another and must stay in this order. The last one depends on two
    // earlier steps: the parent's probe was disabled, so it gets onDestroy without another
    // onDisable, while the reactivated child still runs a full frame before it is torn down.
    struct Step {
        const char* what;
        std::function<void()> act;
        Journal expected;
    };
    // One fixed step per frame at dt 0.02.
    const std::vector<Step> steps = {
        {"activate parent", [&] { parent.setActive(true); },
         {"p:awake", "p:onEnable", "c:awake", "c:onEnable"}},
        {"first frame", [&] { engine().frame(0.02); },
         {"p:start", "c:start", "p:update", "c:update", "p:lateUpdate", "c:lateUpdate"}},
        {"second frame", [&] { engine().frame(0.02); },
         {"p:fixedUpdate", "c:fixedUpdate", "p:update", "c:update", "p:lateUpdate", "c:lateUpdate"}},
        {"deactivate child", [&] { child.setActive(false); }, {"c:onDisable"}},
        {"frame without child", [&] { engine().frame(0.02); },
         {"p:fixedUpdate", "p:update", "p:lateUpdate"}},
        {"reactivate child: no second awake", [&] { child.setActive(true); }, {"c:onEnable"}},
        {"disable component", [&] { parent.getComponent<Probe>()->setEnabled(false); }, {"p:onDisable"}},
        {"destroy parent waits for frame end", [&] { engine().destroy(parent); }, {}},
        {"frame with destroy",
         [&] { engine().frame(0.02); },
         {"c:fixedUpdate", "c:update", "c:lateUpdate", "c:onDisable", "p:onDestroy", "c:onDestroy"}},
    };
    for (const auto& step : steps) {
        step.act();
        // Taking the journal here also clears it for the next step.
        EXPECT_EQ(take(), step.expected) << step.what;
    }
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    // Creates a probe in the middle of a frame. The new probe wakes at once, inside this update,
    // but start, update and lateUpdate all wait for the next frame.
    struct Spawner : Component {
        std::vector<std::string>* journal = nullptr;
        bool spawned = false;
        void update() override {
            // Without this guard the second frame would create another probe and add its awake and
            // onEnable to the journal.
            if (spawned) return;
            spawned = true;
            engine().createObject("late").addComponent<Probe>(journal);
        }
    };
    engine().createObject("s").addComponent<Spawner>().journal = &journal;
    engine().frame(0.01);
    EXPECT_EQ(take(), (Journal{"late:awake", "late:onEnable"}));
    engine().frame(0.01);
    EXPECT_EQ(take(), (Journal{"late:start", "late:update", "late:lateUpdate"}));
}

TEST_F(LifecycleTest, RefTurnsFalseAtFrameEndAndArrowThrows) {
    auto& obj = engine().createObject("target");
    auto& probe = obj.addComponent<Probe>(&journal);
    Ref<Probe> ref = probe;
    Ref<GameObject> objRef = obj;
    // Left unassigned, to show that a handle which never had a target throws just like one whose
    // target is gone.
    Ref<Probe> never;

    // This only queues the destruction, so both handles stay usable until the frame below has run.
    engine().destroy(obj);
    EXPECT_TRUE(ref) << "a destroyed object still answers until the end of the frame";
    EXPECT_EQ(ref->gameObject().name(), "target");
    engine().frame(0.01);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_TRUE(ref == nullptr);
    // The message is checked as well as the type: it must name the component type and say that it
    // was destroyed.
    try {
        ref->update();
        FAIL() << "expected MissingReference";
    } catch (const MissingReference& e) {
        EXPECT_NE(std::string(e.what()).find("Probe"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("destroyed"), std::string::npos) << e.what();
    }
    EXPECT_THROW(never->update(), MissingReference);
}

TEST_F(LifecycleTest, ExceptionInAHookIsLoggedAndPlayGoesOn) {
    // Counts before it throws, so the count shows whether the engine calls the hook again after a
    // failure.
    struct Thrower : Component {
        int updates = 0;
        void update() override {
            ++updates;
            throw std::runtime_error("boom");
        }
    };
    auto& t = engine().createObject("t").addComponent<Thrower>();
    engine().createObject("after").addComponent<Probe>(&journal);
    stepFrames(2);
    // Two updates in two frames: a component that throws is not switched off.
    EXPECT_EQ(t.updates, 2);
    EXPECT_TRUE(engine().log().contains("boom", LogLevel::Error));
    // The probe's object was created after the thrower, so its updates show that the exception did
    // not cut the rest of the frame short.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "after:update"), 2);
}

// Every place the engine runs game code is one error boundary: whatever is thrown, and from wherever, is
// logged naming who and what ran, and the frame still reaches its end (the destroys queued in it happen).
TEST_F(LifecycleTest, AnythingThrownByGameCodeIsLoggedAndTheFrameStillEnds) {
    // Throws values that are not std::exception objects. An int carries no text and gets a general
    // description in the log, while a string literal or a std::string is logged with its own
    // words.
    struct Thrower : Component {
        bool inUpdate = false, inDestroy = false;
        void update() override {
            if (inUpdate) throw 42;
        }
        void onDestroy() override {
            if (inDestroy) throw "half torn down";
        }
        // Called by name through invoke, which is why the loop below registers it as an operation.
        void Boom() { throw 42; }
        Routine breaks() {
            // Suspends first, so the throw comes when the engine resumes the routine and not
            // inside startRoutine.
            co_await nextFrame();
            throw 42;
        }
        Routine waitsOnABrokenCheck() {
            // The first check runs at once, inside the routine; the engine makes the later ones.
            co_await until([checks = 0]() mutable -> bool {
                // The counter lives in the lambda and survives between checks: the first check
                // makes it 1 and returns false, the second makes it 2 and throws. The failure is
                // therefore logged as a routine wait, not as the routine itself.
                if (++checks > 1) throw std::string("no such gauge");
                return false;
            });
        }
    };
    struct Case {
        const char* what;
        std::function<void(Thrower&)> arrange;
        std::string logged;
    };
    // The ending shared by the cases that throw an int.
    const std::string odd = " failed: an exception that is not a std::exception";
    const std::vector<Case> cases = {
        {"hook", [](Thrower& t) { t.inUpdate = true; }, "Thrower on 't': update" + odd},
        {"delayed call", [](Thrower& t) { t.invoke("Boom", 0.0f); }, "Thrower on 't': delayed call Boom" + odd},
        {"routine", [](Thrower& t) { t.startRoutine(t.breaks()); }, "Thrower on 't': routine" + odd},
        {"routine wait", [](Thrower& t) { t.startRoutine(t.waitsOnABrokenCheck()); },
         "Thrower on 't': routine wait failed: no such gauge"},
        {"tear-down",
         [&](Thrower& t) {
             t.inDestroy = true;
             engine().destroy(t.gameObject());
         },
         "Thrower on 't': onDestroy failed: half torn down"},
        {"engine-level delayed action", [&](Thrower&) { engine().scheduler().afterScaled(0.0, [] { throw 42; }); },
         "delayed action" + odd},
        {"scene builder",
         [&](Thrower&) {
             // The builder throws after it has already created an object, so the failure hits a
             // scene that is half built. Additive loading leaves the scene with the thrower in
             // place.
             engine().scenes().addToBuild("Broken", [](Scene& s) {
                 s.createObject("half built");
                 throw 42;
             });
             engine().scenes().loadScene("Broken", LoadSceneMode::Additive);
         },
         "building scene 'Broken'" + odd},
        {"scene-loaded listener",
         [&](Thrower&) {
             engine().scenes().addToBuild("Fine", [](Scene&) {});
             engine().scenes().addLoadedListener([](Scene&, LoadSceneMode) { throw 42; });
             engine().scenes().loadScene("Fine", LoadSceneMode::Additive);
         },
         "scene-loaded listener of 'Fine'" + odd},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh engine: registering Boom a second time would be refused, and old
        // log lines could satisfy a later check.
        restart();
        engine().operations().type<Thrower>("Thrower").op("Boom", &Thrower::Boom);
        auto& t = engine().createObject("t").addComponent<Thrower>();
        engine().frame(0.01); // started
        // An unrelated object whose destruction is queued in the same frame as the failure; its
        // handle shows whether that frame got to its end.
        Ref<GameObject> doomed = engine().createObject("doomed");
        c.arrange(t);
        engine().destroy(*doomed);
        engine().frame(0.01);
        // A second frame gives failures that come later, such as a resumed routine, time to
        // happen.
        engine().frame(0.01);
        EXPECT_TRUE(engine().log().contains(c.logged, LogLevel::Error)) << c.what;
        EXPECT_FALSE(doomed) << c.what << ": the end-of-frame destroys ran";
    }
    // The engine is still the one from the last case, which is the one that loaded "Fine".
    EXPECT_TRUE(engine().scenes().findLoaded("Fine")) << "a failing listener does not undo the load";
}

// However a component ends (its own destroy, its object's, an ancestor's, its scene's unload), it ends the
// same way: onDisable, onDestroy, its routines and delayed calls gone.
TEST_F(LifecycleTest, AComponentEndsTheSameWayWhateverEndsIt) {
    struct Busy : Component {
        Journal* journal = nullptr;
        void onDisable() override { journal->push_back("onDisable"); }
        void onDestroy() override { journal->push_back("onDestroy"); }
        void Tick() {}
        // Never finishes by itself, so a count of zero running routines means that the engine
        // ended it.
        Routine forever() {
            while (true) co_await nextFrame();
        }
    };
    struct Case {
        const char* what;
        std::function<void(Busy&)> end;
    };
    // The component sits on a child of "root", which makes destroying its object and destroying an
    // ancestor two different paths. The last case loads without Additive, which unloads the scene
    // that holds the component.
    const std::vector<Case> cases = {
        {"destroy the component", [&](Busy& b) { engine().destroy(b); }},
        {"destroy its object", [&](Busy& b) { engine().destroy(b.gameObject()); }},
        {"destroy an ancestor", [&](Busy& b) { engine().destroy(b.transform().root().gameObject()); }},
        {"unload its scene", [&](Busy&) { engine().scenes().loadScene("Empty"); }},
    };
    for (const auto& c : cases) {
        restart();
        engine().operations().type<Busy>("Busy").op("Tick", &Busy::Tick);
        engine().scenes().addToBuild("Empty", [](Scene&) {});
        auto& root = engine().createObject("root");
        auto& b = engine().createObject("b", &root.transform()).addComponent<Busy>();
        b.journal = &journal;
        b.startRoutine(b.forever());
        // The first call is due after one second, but the test runs only two frames of 0.01, so
        // the call is still pending when the component ends.
        b.invokeRepeating("Tick", 1.0f, 1.0f);
        engine().frame(0.01);
        c.end(b);
        // Queued destroys and the scene change take effect during this frame.
        engine().frame(0.01);
        EXPECT_EQ(take(), (Journal{"onDisable", "onDestroy"})) << c.what;
        EXPECT_EQ(engine().scheduler().runningRoutines(), 0u) << c.what;
        EXPECT_EQ(engine().scheduler().pendingCalls(), 0u) << c.what;
    }
}

TEST_F(LifecycleTest, FindsByTypeTagAndNameOnlyAmongActiveObjects) {
    auto& a = engine().createObject("a");
    a.setTag("Enemy");
    a.addComponent<Probe>(&journal);
    auto& b = engine().createObject("b");
    b.setTag("Enemy");
    b.addComponent<Probe>(&journal);
    // The first object made is switched off, so a lookup that ignored the active state would
    // return it instead of b.
    a.setActive(false);
    EXPECT_EQ(&engine().findObjectOfType<Probe>()->gameObject(), &b);
    EXPECT_EQ(engine().findWithTag("Enemy"), &b);
    EXPECT_EQ(engine().findWithTag("enemy"), nullptr) << "tags compare exactly";
    EXPECT_EQ(engine().find("a"), nullptr);
    a.setActive(true);
    EXPECT_EQ(engine().findObjectsOfType<Probe>().size(), 2u);
    // Back in front although it was activated last: reactivation does not move an object to the
    // end of the results.
    EXPECT_EQ(engine().findObjectsWithTag("Enemy").front(), &a);
}

TEST(TransformTest, WorldAndLocalPosesFollowTheParent) {
    testing_support::TempDir dir;
    Engine e(EngineConfig{dir.path(), 1, LogLevel::Off});
    auto& parent = e.createObject("parent");
    auto& child = e.createObject("child", &parent.transform());
    // A yaw of 90 degrees turns local +z into world +x, so the child's offset (0, 0, 2) becomes
    // (2, 0, 0) and its world position is 10 + 2 = 12 on x and 0 on z.
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    child.transform().setLocalPosition({0, 0, 2});
    const Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 12.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_NEAR(child.transform().forward().x, 1.0f, 1e-4f);

    // Passing true keeps the world pose, so the position and yaw that came from the parent now
    // become the child's own.
    child.transform().setParent(nullptr, true);
    EXPECT_NEAR(child.transform().position().x, 12.0f, 1e-4f);
    EXPECT_NEAR(child.transform().eulerAngles().y, 90.0f, 1e-3f);

    // The child stands at (12, 0, 0), so a target at z = 5 on the same x lies straight along +z.
    child.transform().lookAt(Vec3{12, 0, 5});
    EXPECT_NEAR(child.transform().forward().z, 1.0f, 1e-4f);
    // A round trip through a quaternion must give back the same three angles, within rounding.
    const Vec3 euler = eulerFromQuat(quatFromEuler({30, 45, 60}));
    EXPECT_NEAR(euler.x, 30.0f, 1e-3f);
    EXPECT_NEAR(euler.y, 45.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 60.0f, 1e-3f);
}

} // namespace

namespace {

TEST(ComponentMemoryTest, RefsMayOutliveTheirEngineAndFreedSlotsAreReused) {
    struct Small : Component {
        int value = 0;
    };
    // Declared outside the block so that it outlives the engine created inside.
    Ref<Small> survivor;
    {
        testing_support::TempDir dir;
        Engine e(EngineConfig{dir.path(), 1, LogLevel::Off});
        auto& a = e.createObject("a").addComponent<Small>();
        a.value = 7;
        survivor = a;
        auto& doomed = e.createObject("b").addComponent<Small>();
        // Kept as a plain address for comparison, because the component itself is gone after the
        // frame below and must not be touched.
        const void* slot = &doomed;
        e.destroy(doomed.gameObject());
        e.frame(0.01);
        auto& next = e.createObject("c").addComponent<Small>();
        // Either way the outcome is checked: the addresses must match with the engine's own
        // allocator and must differ with the plain one.
        EXPECT_EQ(static_cast<const void*>(&next) == slot, !kPlainAllocator)
            << "a freed component slot is handed out again (the plain allocator under AddressSanitizer)";
        EXPECT_EQ(survivor->value, 7);
    }
    EXPECT_FALSE(survivor) << "the engine is gone; the handle says so and releases its block safely";
    survivor.reset();
}

} // namespace
