/*
 * Drives the physics service through whole engine frames and checks what game objects would
 * notice: the order of contact callbacks, where bodies come to rest, and what ray and sphere
 * queries return. A test builds a scene with the fixture's helpers, advances it in fixed steps,
 * then compares the shared journal, which recorders on the objects fill from inside the callbacks,
 * with an exact list. Taking the journal also empties it, so a comparison covers just the events
 * since the last one, and table rows that share a scene depend on running in order. The last test
 * checks the grid against a plain scan of all pairs, using a tracker in place of the journal.
 */
#include "engine_fixture.h"

#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Notes every contact hook as "object:hook:other"; `react` lets a test act from inside a callback.
class Recorder : public Component {
public:
    // The journal is borrowed, not owned. All recorders of a test write to the same one, which is
    // what makes the order of events between different objects visible.
    explicit Recorder(Journal* journal) : journal_(journal) {}
    void onTriggerEnter(Collider& other) override { note("enter", other); }
    void onTriggerStay(Collider& other) override { note("stay", other); }
    void onTriggerExit(Collider& other) override { note("exit", other); }
    void onCollisionEnter(Collision& c) override {
        // Stored before the note, because the note may run `react`, which can then already find
        // this collision in the list.
        collisions.push_back(c);
        note("collide", *c.collider);
    }

    // Runs after the event's own line is in the journal, so anything it sets off is listed behind
    // its cause. Left empty, it is skipped.
    std::function<void(const std::string&, Collider&)> react;
    std::vector<Collision> collisions;

private:
    void note(const std::string& hook, Collider& other) {
        journal_->push_back(gameObject().name() + ":" + hook + ":" + other.gameObject().name());
        if (react) react(hook, other);
    }
    Journal* journal_;
};

class PhysicsTest : public testing_support::EngineTest {
protected:
    Journal journal;
    // Hands out the events so far and leaves an empty journal behind, so an event that nobody
    // expected shows up in the next comparison at the latest.
    Journal take() { return std::exchange(journal, {}); }

    // Places the object before the shape helpers give it a collider, so a new collider starts
    // where the test wants it. Names need not be unique; several tests reuse one for a whole row
    // of objects.
    GameObject& make(const std::string& name, const Vec3& position) {
        auto& o = engine().createObject(name);
        o.transform().setPosition(position);
        o.addComponent<Recorder>(&journal);
        return o;
    }
    SphereCollider& sphere(GameObject& o, float radius, bool trigger = false) {
        auto& c = o.addComponent<SphereCollider>();
        c.setRadius(radius);
        c.setTrigger(trigger);
        return c;
    }
    BoxCollider& box(GameObject& o, const Vec3& size, bool trigger = false) {
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setTrigger(trigger);
        return c;
    }
    // `direction` picks the long axis: 0 is x, 1 is y, 2 is z. `height` is the full length with
    // both caps, so radius 0.5 and height 2 leave a core segment of length 1, from -0.5 to 0.5.
    CapsuleCollider& capsule(GameObject& o, float radius, float height, int direction, bool trigger = false) {
        auto& c = o.addComponent<CapsuleCollider>();
        c.setRadius(radius);
        c.setHeight(height);
        c.setDirection(direction);
        c.setTrigger(trigger);
        return c;
    }
    // One fixed step per frame.
    void step(int frames = 1) {
        // Fifty frames make one second; the tests that work with falling times and speeds count on
        // this 0.02.
        for (int i = 0; i < frames; ++i) engine().frame(0.02);
    }
    Physics& physics() { return engine().service<Physics>(); }
};

// Joins `times` copies of the block end to end; zero times gives an empty journal.
Journal repeated(const Journal& block, int times) {
    Journal out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
    return out;
}

// One scene goes through the whole table, so a row starts from the state the row before it left,
// and rows can't be reordered or dropped on their own.
TEST_F(PhysicsTest, TriggerEnterStayExitThroughMovesDisablingDeactivationAndDestruction) {
    // Neither has a rigidbody: trigger volumes fire against anything that moves into them.
    auto& zone = make("zone", {0, 0, 0});
    box(zone, Vec3(2.0f), true);
    auto& cat = make("cat", {5, 0, 0});
    // The zone's face is at x = 1 and this radius is 0.5, so contact ends at x = 1.5: at 1.2 the
    // cat reaches in to 0.7, at 1.6 it stops at 1.1, just outside.
    auto& body = sphere(cat, 0.5f);
    auto& next = make("next", {10, 0, 0}); // made after the cat: the cat hears of this pair first
    box(next, Vec3(2.0f), true);
    // Both sides hear of a pair, the collider made first before the other. The zone is older than
    // the cat, hence zone first in all three lists.
    const Journal enter{"zone:enter:cat", "cat:enter:zone"};
    const Journal stay{"zone:stay:cat", "cat:stay:zone"};
    const Journal exit{"zone:exit:cat", "cat:exit:zone"};

    struct Step {
        const char* what;
        std::function<void()> act;
        Journal expected;
    };
    const std::vector<Step> steps = {
        {"apart", [&] { step(); }, {}},
        {"moves in", [&] { cat.transform().setPosition({1.2f, 0, 0}); step(); }, enter},
        {"100 steps inside", [&] { step(100); }, repeated(stay, 100)},
        {"moves out", [&] { cat.transform().setPosition({1.6f, 0, 0}); step(); }, exit},
        {"outside", [&] { step(3); }, {}},
        {"back in", [&] { cat.transform().setPosition({0, 0.5f, 0}); step(); }, enter},
        {"collider disabled inside: exit at once, to both", [&] { body.setEnabled(false); }, exit},
        {"disabled stays silent", [&] { step(2); }, {}},
        {"re-enabled", [&] { body.setEnabled(true); step(); }, enter},
        {"object deactivated: its own components are asleep", [&] { cat.setActive(false); }, {"zone:exit:cat"}},
        {"inactive stays silent", [&] { step(); }, {}},
        {"reactivated", [&] { cat.setActive(true); step(); }, enter},
        {"hops into the next zone: leaves before it enters",
         [&] {
             // One step both ends a pair and starts another. The expected list has the exits
             // first, so an object is never inside both zones as far as its callbacks can tell.
             cat.transform().setPosition({10, 0, 0});
             step();
         },
         {"zone:exit:cat", "cat:exit:zone", "cat:enter:next", "next:enter:cat"}},
        {"and back",
         [&] {
             cat.transform().setPosition({0, 0, 0});
             step();
         },
         {"cat:exit:next", "next:exit:cat", "zone:enter:cat", "cat:enter:zone"}},
        {"destroyed: exit when the destroy lands at frame end",
         [&] {
             // The destroy is only carried out at the end of the frame, so the step inside that
             // frame still sends a normal stay to both. After that the zone alone hears the exit,
             // as with deactivation.
             engine().destroy(cat);
             step();
         },
         {"zone:stay:cat", "cat:stay:zone", "zone:exit:cat"}},
        {"gone", [&] { step(2); }, {}},
    };
    for (const auto& s : steps) {
        // Acts that don't step still produce events when the expected list says so: disabling a
        // collider or deactivating its object sends the exits before the call returns.
        s.act();
        EXPECT_EQ(take(), s.expected) << s.what;
    }
    // The zone and its neighbour remain; the destroyed cat's collider must not stay registered.
    EXPECT_EQ(physics().colliderCount(), 2u);
}

// A collider on a child belongs to the rigidbody found on its parent. That decides two things:
// which colliders count as one body and so ignore each other, and who else is told about a
// contact.
TEST_F(PhysicsTest, ChildCollidersReportToTheirBodysObjectAndNeverToEachOther) {
    auto& zone = make("zone", {0, 0, 0});
    sphere(zone, 1.0f, true);
    auto& cat = make("cat", {5, 0, 0});
    // Lies along z with its tips 1 m from the centre, which is where the paw is hung.
    capsule(cat, 0.4f, 2.0f, 2);
    cat.addComponent<Rigidbody>().setKinematic(true);
    auto& paw = engine().createObject("paw", &cat.transform());
    paw.transform().setLocalPosition({0, 0, 1.0f}); // at the tip of the cat's own capsule, overlapping it
    paw.addComponent<Recorder>(&journal);
    auto& reach = sphere(paw, 0.3f, true);
    EXPECT_EQ(reach.attachedRigidbody(), cat.getComponent<Rigidbody>());
    step();
    EXPECT_EQ(take(), Journal{}) << "parts of one body do not meet";
    // Puts the paw's centre at z = -1.2, nearer to the zone than the two radii together (1.0 +
    // 0.3). The capsule's own tip is also at z = -1.2, but it has no further reach, so it stays
    // 0.2 short of the zone.
    cat.transform().setPosition({0, 0, -2.2f}); // the paw reaches the zone, the body does not
    step();
    // The zone is told once, about the collider that touched it. On the other side both the paw
    // and the object holding the body are told, the paw first.
    EXPECT_EQ(take(), (Journal{"zone:enter:paw", "paw:enter:zone", "cat:enter:zone"}));
}

TEST_F(PhysicsTest, CallbacksThatDisableOrDestroyDuringSendingKeepOrderAndBalance) {
    auto& a = make("a", {0, 0, 0});
    sphere(a, 1.0f, true);
    auto& b = make("b", {0.5f, 0, 0});
    sphere(b, 1.0f, true);
    auto& cat = make("cat", {0.2f, 0, 0});
    auto& body = sphere(cat, 0.3f);
    // Fires first on a's meeting with b, before any event about the cat has gone out. The cat's
    // enters must still be sent although its collider is off by then, or the exits that follow
    // would have no enter to match.
    a.getComponent<Recorder>()->react = [&](const std::string& hook, Collider&) {
        if (hook == "enter") body.setEnabled(false);
    };
    step();
    // Events found by the step are all sent, in collider creation order; the exits caused by the callback
    // follow them. a and b overlap each other too (two triggers).
    EXPECT_EQ(take(), (Journal{"a:enter:b", "b:enter:a", "a:enter:cat", "cat:enter:a", "b:enter:cat",
                               "cat:enter:b", "a:exit:cat", "cat:exit:a", "b:exit:cat", "cat:exit:b"}));

    // A callback that destroys its partner and spawns a collider mid-send.
    bool spawned = false;
    // Replaces the earlier callback. It acts while b's own stay is still waiting to be sent, so
    // the expected list shows that b hears it even though its destruction has been asked for.
    a.getComponent<Recorder>()->react = [&](const std::string& hook, Collider& other) {
        if (spawned || hook != "stay" || other.gameObject().name() != "b") return;
        spawned = true;
        engine().destroy(b);
        sphere(make("spawn", {0, 0, 0}), 0.5f, true);
    };
    step();
    // The new collider stands right inside a but is missing here: it takes no part in the step
    // that was sending when it was made, and is met in the next one.
    EXPECT_EQ(take(), (Journal{"a:stay:b", "b:stay:a", "a:exit:b"}));
    step();
    EXPECT_EQ(take(), (Journal{"a:enter:spawn", "spawn:enter:a"}));
}

TEST_F(PhysicsTest, FallingBodyHitsASolidBoxOnceAndRestsOnIt) {
    // Either side of a pair may be the dynamic one: made before or after the crate.
    for (const bool ballFirst : {false, true}) {
        // The two runs share one scene, so the second is set up 10 m away from what the first left
        // behind.
        const float x = ballFirst ? 10.0f : 0.0f;
        auto makeBall = [&]() -> GameObject& {
            auto& o = make("ball", {x, 3, 0});
            sphere(o, 0.5f);
            return o;
        };
        // Fixes the order of creation: either the ball exists before the crate, or it is made
        // after it further down. The rest of the run is the same for both.
        GameObject* early = ballFirst ? &makeBall() : nullptr;
        auto& crate = make("crate", {x, 0.5f, 0});
        box(crate, {2, 1, 2});
        auto& ball = early ? *early : makeBall();
        auto& rb = ball.addComponent<Rigidbody>();
        // Three seconds. The fall takes about 0.55 s, so for most of the steps the ball is lying
        // on the crate, where a repeated report would show up in the journal.
        step(150);
        const Journal hit = ballFirst ? Journal{"ball:collide:crate", "crate:collide:ball"}
                                      : Journal{"crate:collide:ball", "ball:collide:crate"};
        EXPECT_EQ(take(), hit) << "a solid pair in contact does not report again";
        EXPECT_NEAR(ball.transform().position().y, 1.5f, 1e-3f) << "resting on the crate's top at y = 1";
        // Leaves room for the speed one step of gravity adds, 9.81 * 0.02, or about 0.2 m/s.
        EXPECT_NEAR(rb.velocity.y, 0.0f, 0.25f);

        // `take` clears the journal but not these lists, so index 0 is the first impact. `at`
        // throws if no collision was recorded.
        const auto& ballSide = ball.getComponent<Recorder>()->collisions.at(0);
        const auto& crateSide = crate.getComponent<Recorder>()->collisions.at(0);
        // A collision describes the other party from the listener's side: the ball is told of a
        // crate without a body, the crate is told of the ball's body.
        EXPECT_EQ(ballSide.rigidbody, nullptr);
        EXPECT_EQ(crateSide.rigidbody, &rb);
        EXPECT_GT(ballSide.normal.y, 0.99f) << "from the crate towards the ball";
        EXPECT_LT(crateSide.normal.y, -0.99f);
        // Fell 1.5 m: the impact speed is about sqrt(2 g h).
        EXPECT_NEAR(ballSide.relativeVelocity.y, -std::sqrt(2 * 9.81f * 1.5f), 0.5f);
        // Both sides get the same impact seen from opposite ends, so the values must match exactly
        // apart from the sign.
        EXPECT_FLOAT_EQ(crateSide.relativeVelocity.y, -ballSide.relativeVelocity.y);
        EXPECT_NEAR(ballSide.point.y, 1.0f, 0.1f);

        // Lifted off and dropped again: a new contact is a new enter.
        ball.transform().setPosition({x, 2.5f, 0});
        // The ball starts 1 m above its resting height and lands after about 0.45 s, well within
        // these 1.2 s.
        step(60);
        EXPECT_EQ(take(), hit);
        EXPECT_NEAR(ball.transform().position().y, 1.5f, 1e-3f);
    }

    // A kinematic body goes where it is put: no collision with static things, no push.
    auto& held = make("held", {20, 0.5f, 0});
    sphere(held, 0.5f);
    auto& grip = held.addComponent<Rigidbody>();
    grip.setKinematic(true);
    auto& wall = make("wall", {20, 0.5f, 0.8f});
    // Its near face is at z = 0.3 while the sphere reaches z = 0.5, so the two overlap by 0.2 from
    // the start.
    box(wall, Vec3(1.0f));
    step(3);
    EXPECT_EQ(take(), Journal{});
    EXPECT_EQ(held.transform().position(), Vec3(20, 0.5f, 0));
    grip.setKinematic(false); // let go inside the wall: now it is a collision, and it is pushed out
    step();
    EXPECT_EQ(take(), (Journal{"held:collide:wall", "wall:collide:held"}));
    // With the wall's face at z = 0.3, a sphere of radius 0.5 just clears it with its centre at
    // -0.2. Its lowest point is already at ground height, so gravity doesn't move it down
    // meanwhile.
    EXPECT_NEAR(held.transform().position().z, -0.2f, 1e-3f);
}

// No ground object is made: bodies stop at y = 0 by themselves. Solid colliders count down to
// their lowest point, while triggers and bare objects rest by their position.
TEST_F(PhysicsTest, DynamicBodiesFallAndRestOnTheGroundByTheirLowestPoint) {
    struct Case {
        const char* what;
        std::function<void(GameObject&)> build;
        float restY;
    };
    // The resting heights follow from the shapes. A sphere takes its largest scale, 0.5 * 2 = 1. A
    // unit box on its edge stands half a diagonal high, about 0.707. A capsule 2 m tall and
    // shifted up by 1 has its lower tip at the object's position, hence 0.
    const std::vector<Case> cases = {
        {"sphere", [&](GameObject& o) { sphere(o, 0.5f); }, 0.5f},
        {"scaled sphere", [&](GameObject& o) { o.transform().setLocalScale({1, 2, 1}); sphere(o, 0.5f); }, 1.0f},
        {"box turned 45 degrees on z", [&](GameObject& o) {
             o.transform().setEulerAngles({0, 0, 45});
             box(o, Vec3(1.0f));
         }, std::sqrt(2.0f) / 2},
        {"upright capsule", [&](GameObject& o) { capsule(o, 0.5f, 2.0f, 1); }, 1.0f},
        {"capsule off centre", [&](GameObject& o) { capsule(o, 0.5f, 2.0f, 1).setCenter({0, 1, 0}); }, 0.0f},
        {"trigger only: the position rests", [&](GameObject& o) { sphere(o, 3.0f, true); }, 0.0f},
        {"no collider", [](GameObject&) {}, 0.0f},
    };
    std::vector<std::pair<GameObject*, Rigidbody*>> made;
    float x = 0;
    for (const auto& c : cases) {
        auto& o = make(c.what, {x, 4, 0});
        c.build(o);
        made.emplace_back(&o, &o.addComponent<Rigidbody>());
        // Keeps the bodies from touching, even the one with the trigger of radius 3; a contact
        // could disturb a fall.
        x += 20;
    }
    // After 0.2 s the bodies have dropped only about 0.2 m from a height of 4, so none has reached
    // the ground and the speed must be that of a free fall, 1.962 m/s.
    step(10);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(made[i].second->velocity.y, -9.81f * 0.2f, 1e-4f) << cases[i].what << ": free fall";
    step(140);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_NEAR(made[i].first->transform().position().y, cases[i].restY, 1e-4f) << cases[i].what;
        // Compared exactly: on the ground the fall speed is set to zero, not merely kept small.
        EXPECT_EQ(made[i].second->velocity.y, 0.0f) << cases[i].what;
        // The trigger and the object without a collider are left out, as their bounds have no say
        // in where they rest.
        if (auto* c = made[i].first->getComponent<Collider>(); c && !c->isTrigger()) {
            EXPECT_NEAR(c->bounds().min().y, 0.0f, 1e-4f) << cases[i].what;
        }
    }

    // Kinematic bodies and disabled bodies stay where they are put.
    auto& held = make("held", {0, 3, 30});
    sphere(held, 0.5f);
    held.addComponent<Rigidbody>().setKinematic(true);
    auto& off = make("off", {0, 3, 40});
    off.addComponent<Rigidbody>().setEnabled(false);
    step(20);
    EXPECT_EQ(held.transform().position().y, 3.0f);
    EXPECT_EQ(off.transform().position().y, 3.0f);
}

TEST_F(PhysicsTest, RaycastFindsTheNearestHitOnLayersOfTheMask) {
    auto& wall = make("wall", {5, 1, 0});
    wall.setLayer(8);
    // Along the ray the wall fills x from 4.5 to 5.5, the log 6.75 to 7.25 and the prey 9.5 to
    // 10.5. The distances in the table are differences between these faces and the origin.
    box(wall, {1, 4, 4});
    auto& prey = make("prey", {10, 1, 0});
    sphere(prey, 0.5f);
    auto& log = make("log", {7, 1, 0});
    log.setLayer(9);
    capsule(log, 0.25f, 6.0f, 2); // lying across the ray along z

    const std::uint32_t all = kAllLayers;
    const std::uint32_t notWall = ~layerBit(8);
    // The prey is never given a layer, so it is on layer 0.
    const std::uint32_t preyOnly = layerBit(0);
    struct Case {
        const char* what;
        Vec3 origin, dir;
        // An inclusive limit: 4.5 still hits the face at 4.5, while 4.4 does not.
        float maxDistance;
        std::uint32_t mask;
        const char* hit; // nullptr: none
        float distance;
        Vec3 normal;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Distances don't depend on the length of the direction: {2, 0, 0} still reports 6.75. A
    // collider that holds the origin is passed over, so from x = 5 inside the wall the log is
    // next, at 6.75 - 5 = 1.75.
    const std::vector<Case> cases = {
        {"blocked by the wall", {0, 1, 0}, {1, 0, 0}, inf, all, "wall", 4.5f, {-1, 0, 0}},
        {"wall's layer left out: the log", {0, 1, 0}, {2, 0, 0}, inf, notWall, "log", 6.75f, {-1, 0, 0}},
        {"only the prey's layer", {0, 1, 0}, {1, 0, 0}, inf, preyOnly, "prey", 9.5f, {-1, 0, 0}},
        {"too short", {0, 1, 0}, {1, 0, 0}, 4.4f, all, nullptr, 0, {}},
        {"just long enough", {0, 1, 0}, {1, 0, 0}, 4.5f, all, "wall", 4.5f, {-1, 0, 0}},
        {"pointing away", {0, 1, 0}, {-1, 0, 0}, inf, all, nullptr, 0, {}},
        {"from above onto the prey", {10, 9, 0}, {0, -1, 0}, inf, all, "prey", 7.5f, {0, 1, 0}},
        {"starting inside the wall skips it", {5, 1, 0}, {1, 0, 0}, inf, all, "log", 1.75f, {-1, 0, 0}},
        {"starting inside the prey skips it", {10, 1, 0}, {-1, 0, 0}, inf, all, "log", 2.75f, {1, 0, 0}},
        {"starting inside the log skips it", {7, 1, 0}, {1, 0, 0}, inf, all, "prey", 2.5f, {-1, 0, 0}},
        {"zero direction", {0, 1, 0}, {0, 0, 0}, inf, all, nullptr, 0, {}},
    };
    step();
    for (const auto& c : cases) {
        const auto hit = Physics::raycast(c.origin, c.dir, c.maxDistance, c.mask);
        if (!c.hit) {
            // The message is only built when the check fails, that is when there is a hit, so
            // reading through `hit` is fine here.
            EXPECT_FALSE(hit) << c.what << " hit " << hit->collider->gameObject().name();
            continue;
        }
        // Stops the test on a miss, since the lines below read through the hit.
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->collider->gameObject().name(), c.hit) << c.what;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.what;
        // The direction may have any length, so it is normalised before it is scaled by the
        // distance. The zero direction never gets here, because its row expects no hit.
        const Vec3 expectedPoint = c.origin + glm::normalize(c.dir) * c.distance;
        EXPECT_NEAR(glm::length(hit->point - expectedPoint), 0.0f, 1e-4f) << c.what;
        EXPECT_NEAR(glm::length(hit->normal - c.normal), 0.0f, 1e-4f) << c.what;
    }

    // A square wall turned 45 degrees about y meets the ray with its vertical edge, half a diagonal early.
    wall.transform().setEulerAngles({0, 45, 0});
    // With a base of 1 by 1 the half diagonal is sqrt(0.5), so the edge is met at about 4.29
    // instead of 4.5.
    wall.getComponent<BoxCollider>()->setSize({1, 4, 1});
    step();
    const auto turned = Physics::raycast({0, 1, 0}, {1, 0, 0});
    ASSERT_TRUE(turned);
    EXPECT_NEAR(turned->distance, 5.0f - std::sqrt(0.5f), 1e-4f) << "queries in a later frame see the move";
}

// The first hit found need not be the nearest. The log is tested in an early cell but struck only
// at about 7.86, while the prey, struck at 4.5, is listed in a later one. A walk that stopped at
// its first hit would return the log.
TEST_F(PhysicsTest, RaycastWalksCellsNearestHitFirst) {
    for (int i = 0; i < 12; ++i) sphere(make("pebble", {3.0f * static_cast<float>(i), 0, 60}), 0.5f); // small cells
    auto& log = make("log", {8, 1, 0});
    log.transform().setEulerAngles({0, 45, 0});
    box(log, {14, 0.2f, 0.2f}); // listed in the cells the ray enters first, crossed by it only at x = 8
    auto& prey = make("prey", {5, 1, 0});
    sphere(prey, 0.5f);
    step();
    // A precondition of the scene, not a result: with larger cells both could share one cell and
    // the test would prove nothing.
    ASSERT_LT(physics().cellSize(), 4.5f) << "the prey must lie in a later cell than the log's first";
    const auto hit = Physics::raycast({0, 1, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "prey");
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
    // No step follows, so the next ray also shows that a query notices a deactivation by itself.
    prey.setActive(false);
    const auto behind = Physics::raycast({0, 1, 0}, {1, 0, 0});
    ASSERT_TRUE(behind);
    EXPECT_EQ(behind->collider->gameObject().name(), "log");
    // The beam is 0.1 thick from its axis to its face. Crossed at 45 degrees this becomes 0.1 *
    // sqrt(2), so the ray meets it about 0.14 before x = 8.
    EXPECT_NEAR(behind->distance, 8.0f - 0.1f * std::sqrt(2.0f), 1e-3f);
}

// A ray is clipped to the bounds of everything in the grid: a collider that moves within its cells still
// widens them.
TEST_F(PhysicsTest, RaycastFindsAColliderMovedWithinItsCells) {
    auto& ball = make("ball", {0.6f, 1, 0.6f});
    sphere(ball, 0.5f);
    step();
    ASSERT_GT(physics().cellSize(), 3.5f) << "the move must stay within one cell";
    // On x and z the sphere spans 0.1 to 1.1 before the move and 2.4 to 3.4 after it, both within
    // the 3.5 m asserted above.
    ball.transform().setPosition({2.9f, 1, 2.9f});
    step();
    // Comes down at x = z = 2.9, outside the ball's old extent. If the overall bounds still ended
    // at 1.1, the ray would be cut off before any cell was looked at.
    const auto hit = Physics::raycast({2.9f, 10, 2.9f}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "ball");
    // The ball's top is at y = 1.5, so the ray travels 10 - 1.5.
    EXPECT_NEAR(hit->distance, 8.5f, 1e-4f);
}

TEST_F(PhysicsTest, OverlapSphereFiltersByMaskAndTriggersInCreationOrder) {
    auto& ground = make("ground", {0, -0.5f, 0});
    box(ground, {1000, 1, 1000}); // far larger than a grid cell
    auto& a = make("a", {1, 0.5f, 0});
    sphere(a, 0.5f);
    auto& b = make("b", {-1, 0.5f, 0});
    b.setLayer(3);
    // Lies along x from -1.5 to -0.5. The tip facing the query's centre is therefore exactly 0.5
    // away, which the radii 0.51 and 0.49 bracket.
    capsule(b, 0.25f, 1.0f, 0);
    auto& zone = make("zone", {0, 1, 1.5f});
    zone.setLayer(5);
    box(zone, Vec3(1.0f), true);
    auto& far = make("far", {30, 0.5f, 0});
    sphere(far, 0.5f);
    auto& off = make("off", {0, 0.5f, 0});
    // Disabled and right at the centre of the queries: it would turn up in the unmasked ones if
    // disabled colliders were counted.
    sphere(off, 0.5f).setEnabled(false);

    // Keeps the order of the result, so the comparisons also check that colliders come back in the
    // order they were made.
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->gameObject().name());
        return out;
    };
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        float radius;
        std::uint32_t mask;
        QueryTriggers triggers;
        Names expected;
    };
    const std::vector<Case> cases = {
        {"everything near", 1.5f, kAllLayers, QueryTriggers::Include, {"ground", "a", "b", "zone"}},
        {"triggers left out", 1.5f, kAllLayers, QueryTriggers::Ignore, {"ground", "a", "b"}},
        {"layers 3 and 5", 1.5f, layerBit(3) | layerBit(5), QueryTriggers::Include, {"b", "zone"}},
        {"layer 5, triggers left out", 1.5f, layerBit(5), QueryTriggers::Ignore, {}},
        {"b's capsule cap is 0.5 from the centre", 0.51f, layerBit(3), QueryTriggers::Include, {"b"}},
        {"just short of it", 0.49f, layerBit(3), QueryTriggers::Include, {}},
        {"no layers", 50.0f, 0u, QueryTriggers::Include, {}},
        {"wide", 40.0f, kAllLayers, QueryTriggers::Include, {"ground", "a", "b", "zone", "far"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(Physics::overlapSphere({0, 0.5f, 0}, c.radius, c.mask, c.triggers)), c.expected) << c.what;

    // Moved after this frame's first query: seen by the next one, and in any later frame.
    far.transform().setPosition({0, 0.5f, 0});
    // The query follows the move directly, with no step between, so it must pick up the new
    // position itself. Its radius of 0.1 is too small to reach the ground or the neighbours, all
    // at least 0.5 away.
    EXPECT_EQ(names(Physics::overlapSphere({0, 0.5f, 0}, 0.1f)), (Names{"far"}));
    far.transform().setPosition({0, 0.5f, 5});
    step();
    EXPECT_EQ(names(Physics::overlapSphere({0, 0.5f, 5}, 0.1f)), (Names{"far"}));
    EXPECT_TRUE(Physics::overlapSphere({0, 0.5f, 0}, -1.0f).empty()) << "a negative radius finds nothing";
}

// Checks two things together: a query finds each collider where it is now, and the count of
// colliders read again grows only by those that changed. Correct answers alone would also come
// from reading everything again each time.
TEST_F(PhysicsTest, QueriesSeeEveryEarlierMoveOfTheFrameAndResyncOnlyWhatChanged) {
    auto& rig = engine().createObject("rig");
    auto& arm = engine().createObject("arm", &rig.transform());
    auto& paw = make("paw", {0, 0, 1});
    // The paw hangs two levels below the rig, and neither parent has a collider. Moves of either
    // must still reach it.
    paw.transform().setParent(&arm.transform());
    sphere(paw, 0.5f);
    auto& cat = make("cat", {10, 0, 0});
    sphere(cat, 0.5f);
    auto& twin = make("twin", {20, 0, 0}); // two colliders on one object
    auto& first = sphere(twin, 0.5f);
    box(twin, Vec3(1.0f));
    // Bystanders that never move. If a change made the service read all colliders again, the count
    // would jump by more than fifty.
    for (int i = 0; i < 50; ++i) sphere(make("rock", {3.0f * static_cast<float>(i), 0, 40}), 0.5f);
    step();

    auto at = [](const Vec3& p, std::uint32_t mask = kAllLayers) {
        std::vector<std::string> out;
        for (auto* c : Physics::overlapSphere(p, 0.1f, mask)) out.push_back(c->gameObject().name());
        return out;
    };
    using Names = std::vector<std::string>;
    // Taken after the first step, so that the initial reading of all the colliders isn't counted.
    const auto base = physics().resyncCount();
    auto resynced = [&] { return physics().resyncCount() - base; };
    struct Step {
        const char* what;
        std::function<void()> act;
        Vec3 probe;
        std::uint32_t mask;
        Names expected;
        std::uint64_t resyncedSoFar;
    };
    // The counts add up over the rows. The cat's move makes 1, moves of the grandparent and the
    // parent 2 and 3, the layer change 4. The twin has two colliders and adds 2, giving 6; with
    // one of them disabled its next move adds only 1, giving 7.
    const std::vector<Step> steps = {
        {"nothing moved: nothing read again", [] {}, {0, 0, 1}, kAllLayers, {"paw"}, 0},
        {"moved directly", [&] { cat.transform().setPosition({0, 0, 3}); }, {0, 0, 3}, kAllLayers, {"cat"}, 1},
        {"and gone from where it was", [] {}, {10, 0, 0}, kAllLayers, {}, 1},
        {"moved by its grandparent", [&] { rig.transform().setPosition({0, 0, -5}); }, {0, 0, -4}, kAllLayers,
         {"paw"}, 2},
        {"swung round by its parent", [&] { arm.transform().setEulerAngles({0, 90, 0}); }, {1, 0, -5}, kAllLayers,
         {"paw"}, 3},
        {"steps with nothing moving", [&] { step(3); }, {1, 0, -5}, kAllLayers, {"paw"}, 3},
        {"a layer change counts at once", [&] { cat.setLayer(4); }, {0, 0, 3}, layerBit(4), {"cat"}, 4},
        {"both colliders of one object follow it", [&] { twin.transform().setPosition({0, 0, 8}); }, {0, 0, 8},
         kAllLayers, {"twin", "twin"}, 6},
        {"the other one still follows once the first is gone",
         [&] {
             first.setEnabled(false);
             twin.transform().setPosition({0, 0, 12});
         },
         {0, 0, 12}, kAllLayers, {"twin"}, 7},
    };
    for (const auto& s : steps) {
        s.act();
        // The query has to come before the count is read, because it is the query that reads the
        // moved colliders again. The other way round the count would lag one row behind.
        EXPECT_EQ(at(s.probe, s.mask), s.expected) << s.what;
        EXPECT_EQ(resynced(), s.resyncedSoFar) << s.what;
    }
}

TEST_F(PhysicsTest, ShapesOverlapAsOrientedAndScaled) {
    struct Case {
        const char* what;
        std::function<void(GameObject&, GameObject&)> build; // x gets a trigger; y is placed relative to x
        bool overlap;
    };
    // Short for the trigger flag. x is the trigger, so an overlap arrives as a plain enter on both
    // sides and nothing is pushed apart.
    const auto t = true;
    // Turns a whole case, so that no face or edge of it lines up with the world axes.
    const Quat tilt = quatFromEuler({30, 20, 0});
    // Turns the offset and the object's own rotation by the same tilt, so the two shapes keep
    // their places relative to each other and the expected answer is that of the untilted pair.
    const auto place = [&](GameObject& o, const Vec3& offset, const Vec3& euler) {
        o.transform().translate(tilt * offset, false);
        o.transform().setRotation(tilt * quatFromEuler(euler));
    };
    const std::vector<Case> cases = {
        {"box turned 45: its corner reaches a sphere", [&](GameObject& x, GameObject& y) {
             x.transform().setEulerAngles({0, 45, 0});
             box(x, Vec3(2.0f), t);
             // The turned corner reaches x = sqrt(2), about 1.41, and the sphere begins at 1.25.
             // Unturned, the box would end at 1 and miss it.
             y.transform().translate({1.35f, 0, 0}, false);
             sphere(y, 0.1f);
         }, true},
        {"sphere just off a box corner", [&](GameObject& x, GameObject& y) {
             box(x, Vec3(2.0f), t);
             // The sphere's centre is 0.08 off the corner on both axes, a distance of about 0.113,
             // just more than its radius of 0.1. Checked axis by axis it would seem to touch.
             y.transform().translate({1.08f, 1.08f, 0}, false);
             sphere(y, 0.1f);
         }, false},
        {"turned box corner into a box face", [&](GameObject& x, GameObject& y) {
             x.transform().setEulerAngles({0, 45, 0});
             box(x, Vec3(2.0f), t);
             y.transform().translate({1.8f, 0, 0}, false);
             box(y, Vec3(1.0f));
         }, true},
        {"box corner through a turned box's face", [&](GameObject& x, GameObject& y) {
             x.transform().setEulerAngles({0, 45, 0});
             box(x, Vec3(2.0f), t);
             // The nearest corner is at x = 0.85, z = 0.5. Measured along the turned face's normal
             // that is 1.35 / sqrt(2), about 0.95, inside the face at 1. In the next case the
             // corner is at x = 1.0, which gives 1.06 and misses.
             y.transform().translate({1.35f, 0, 1.0f}, false);
             box(y, Vec3(1.0f));
         }, true},
        {"box corner short of a turned box's face", [&](GameObject& x, GameObject& y) {
             x.transform().setEulerAngles({0, 45, 0});
             box(x, Vec3(2.0f), t);
             y.transform().translate({1.5f, 0, 1.0f}, false);
             box(y, Vec3(1.0f));
         }, false},
        // Crossed edges, tilted: only an edge-edge axis separates the first pair.
        {"crossed edges apart", [&](GameObject& x, GameObject& y) {
             place(x, {0, 0, 0}, {0, 0, 45});
             box(x, Vec3(1.0f), t);
             // Each box points an edge at the other, half a diagonal or 0.707 from its centre.
             // They meet when the centres are closer than 1.414, so 1.6 is apart and 1.3 is not.
             place(y, {0, 1.6f, 0}, {45, 0, 0});
             box(y, Vec3(1.0f));
         }, false},
        {"crossed edges touching", [&](GameObject& x, GameObject& y) {
             place(x, {0, 0, 0}, {0, 0, 45});
             box(x, Vec3(1.0f), t);
             place(y, {0, 1.3f, 0}, {45, 0, 0});
             box(y, Vec3(1.0f));
         }, true},
        {"capsule lying on a box", [&](GameObject& x, GameObject& y) {
             box(x, Vec3(2.0f), t);
             y.transform().translate({0.5f, 1.4f, 0}, false);
             capsule(y, 0.5f, 4.0f, 0);
         }, true},
        // A capsule crossing over a box's top edge: nearest at its middle, not at an end.
        {"capsule across a box edge", [&](GameObject& x, GameObject& y) {
             box(x, Vec3(2.0f), t);
             y.transform().translate({1.3f, 1.3f, 0}, false);
             y.transform().setEulerAngles({0, 0, -45});
             // The capsule's middle is 0.3 * sqrt(2), about 0.424, from the edge. A radius of 0.45
             // bridges that; the 0.4 of the next case doesn't.
             capsule(y, 0.45f, 2.0f, 0);
         }, true},
        {"thinner capsule across a box edge", [&](GameObject& x, GameObject& y) {
             box(x, Vec3(2.0f), t);
             y.transform().translate({1.3f, 1.3f, 0}, false);
             y.transform().setEulerAngles({0, 0, -45});
             capsule(y, 0.4f, 2.0f, 0);
         }, false},
        {"capsule through a turned box", [&](GameObject& x, GameObject& y) {
             x.transform().setEulerAngles({30, 20, 10});
             box(x, Vec3(0.5f), t);
             // Both ends lie far outside the box and only the middle passes through it, so looking
             // at the ends alone would miss the overlap.
             capsule(y, 0.1f, 10.0f, 2);
         }, true},
        {"crossed capsules, one leaning, close", [&](GameObject& x, GameObject& y) {
             capsule(x, 0.5f, 4.0f, 0, t);
             // One axis leans by 45 degrees, so the shortest distance between the axes is 1.3 *
             // 0.707, about 0.92, below the two radii together. Raised to 1.5 it becomes 1.06 and
             // the capsules part.
             y.transform().translate({0, 1.3f, 0}, false);
             y.transform().setEulerAngles({45, 0, 0});
             capsule(y, 0.5f, 4.0f, 2);
         }, true},
        {"crossed capsules, one leaning, apart", [&](GameObject& x, GameObject& y) {
             capsule(x, 0.5f, 4.0f, 0, t);
             y.transform().translate({0, 1.5f, 0}, false);
             y.transform().setEulerAngles({45, 0, 0});
             capsule(y, 0.5f, 4.0f, 2);
         }, false},
        {"sphere by a capsule's cap, off its axis", [&](GameObject& x, GameObject& y) {
             capsule(x, 0.5f, 2.0f, 1, t);
             // The cap is centred at y = 0.5, and the offset is measured from there along a
             // diagonal. The radii add up to 1, so 0.9 touches and 1.1 does not.
             y.transform().translate(Vec3(0, 0.5f, 0) + glm::normalize(Vec3(1, 1, 0)) * 0.9f, false);
             sphere(y, 0.5f);
         }, true},
        {"sphere beyond a capsule's cap, off its axis", [&](GameObject& x, GameObject& y) {
             capsule(x, 0.5f, 2.0f, 1, t);
             y.transform().translate(Vec3(0, 0.5f, 0) + glm::normalize(Vec3(1, 1, 0)) * 1.1f, false);
             sphere(y, 0.5f);
         }, false},
        {"capsule on a scaled, turned object", [&](GameObject& x, GameObject& y) {
             x.transform().setLocalScale({1, 3, 1});
             x.transform().setEulerAngles({0, 0, 90}); // its y axis now lies along -x
             capsule(x, 0.2f, 2.0f, 1, t);           // 6 m long, radius 0.2
             // The capsule ends at x = -3 and the sphere reaches in to -2.95, so this holds only
             // if the height follows the scale of the long axis.
             y.transform().translate({-3.1f, 0, 0}, false);
             sphere(y, 0.15f);
         }, true},
        {"capsule fattened by its object's scale", [&](GameObject& x, GameObject& y) {
             x.transform().setLocalScale({2, 1, 2});
             capsule(x, 0.25f, 2.0f, 1, t); // radius 0.5
             // The sphere begins at x = 0.45, inside the scaled radius of 0.5 but well outside the
             // unscaled 0.25.
             y.transform().translate({0.55f, 0, 0}, false);
             sphere(y, 0.1f);
         }, true},
        {"sphere scaled by its largest axis", [&](GameObject& x, GameObject& y) {
             x.transform().setLocalScale({3, 1, 1});
             sphere(x, 0.5f, t);
             // The scaled radius is 0.5 * 3 = 1.5 and the other sphere begins at 1.45.
             y.transform().translate({1.55f, 0, 0}, false);
             sphere(y, 0.1f);
         }, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Vec3 at(0, 10, 100.0f * static_cast<float>(i)); // far apart: cases never meet
        auto& x = make("x", at);
        // Both start at the same spot; the builder then moves y by its offset, which keeps the
        // cases independent of where they are laid out.
        auto& y = make("y", at);
        cases[i].build(x, y);
        if (!cases[i].overlap) { // else the bounds alone would decide it
            EXPECT_TRUE(x.getComponent<Collider>()->bounds().intersects(y.getComponent<Collider>()->bounds()))
                << cases[i].what;
        }
        step();
        const Journal expected = cases[i].overlap ? Journal{"x:enter:y", "y:enter:x"} : Journal{};
        EXPECT_EQ(take(), expected) << cases[i].what;
        engine().destroy(x);
        engine().destroy(y);
        // The destroys land at the end of this frame, in which an overlapping pair still sends its
        // stays. They are thrown away below, so that the next case starts with an empty journal.
        step();
        take();
    }
}

TEST_F(PhysicsTest, BodiesStartingInsideASolidAreLiftedOutThroughTheNearestFace) {
    auto& crate = make("crate", {0, 0.5f, 0});
    box(crate, {4, 1, 4}); // top at y = 1
    auto& ball = make("ball", {-1, 0.9f, 0});
    // The centre itself is inside the crate, 0.1 below the top, so the top is the nearest face and
    // the ball ends up one radius above it, at 1.5.
    sphere(ball, 0.5f);
    ball.addComponent<Rigidbody>();
    auto& post = make("post", {1, 0.8f, 0});
    // Upright, it needs half its height above the top, 1 + 0.5. Getting there is a lift of 0.7,
    // shorter than any way out through a side.
    capsule(post, 0.25f, 1.0f, 1);
    post.addComponent<Rigidbody>();
    // Sticking out of the side, its inner end 0.2 below the top: lifting it is the shortest way out.
    auto& beam = make("beam", {2.3f, 0.8f, 1.5f});
    beam.transform().setEulerAngles({0, 180, 0});
    // The tip reaches in to x = 1.3, so leaving sideways would take 0.7. Lifting takes only 0.45,
    // from 0.8 to one radius above the top, 1.25.
    capsule(beam, 0.25f, 2.0f, 0);
    // Without gravity the beam must end up exactly where the push put it, which lets the check
    // compare its whole position.
    beam.addComponent<Rigidbody>().useGravity = false;
    step();
    EXPECT_NEAR(ball.transform().position().y, 1.5f, 1e-3f);
    EXPECT_NEAR(post.transform().position().y, 1.5f, 1e-3f);
    EXPECT_NEAR(glm::length(beam.transform().position() - Vec3(2.3f, 1.25f, 1.5f)), 0.0f, 1e-3f);
    step(50);
    EXPECT_NEAR(ball.transform().position().y, 1.5f, 1e-3f) << "and rest there";
    EXPECT_NEAR(post.transform().position().y, 1.5f, 1e-3f);
}

TEST_F(PhysicsTest, IgnoredLayerPairsNeverMeetAndLeaveWhenIgnoredInside) {
    auto& zone = make("zone", {0, 0, 0});
    zone.setLayer(8);
    sphere(zone, 1.0f, true);
    auto& cat = make("cat", {0.5f, 0, 0});
    cat.setLayer(9);
    sphere(cat, 0.5f);
    // The pair is set in one order and read back and cleared in the other: the rule belongs to the
    // two layers, whichever is named first.
    physics().ignoreLayerCollision(9, 8);
    EXPECT_TRUE(physics().getIgnoreLayerCollision(8, 9));
    step(3);
    EXPECT_EQ(take(), Journal{});
    physics().ignoreLayerCollision(8, 9, false);
    step();
    EXPECT_EQ(take(), (Journal{"zone:enter:cat", "cat:enter:zone"}));
    physics().ignoreLayerCollision(8, 9);
    // Ignoring a pair that is already inside is seen at the next step and counts as leaving, so
    // the enter sent before gets its exit.
    step();
    EXPECT_EQ(take(), (Journal{"zone:exit:cat", "cat:exit:zone"}));
    // Only 8 and 9 ignore each other, so on layer 10 the cat meets the zone again without having
    // moved.
    cat.setLayer(10);
    step();
    EXPECT_EQ(take(), (Journal{"zone:enter:cat", "cat:enter:zone"})) << "a layer change counts at the next step";
    // Layer numbers run from 0 to 31. One outside that range is answered with a warning in the
    // log.
    physics().ignoreLayerCollision(40, 1);
    EXPECT_TRUE(engine().log().contains("0 to 31", LogLevel::Warning));
}

TEST_F(PhysicsTest, ACrowdInOneSpotAllMeetAndAreAllFound) {
    // Forty pebbles in a 30 cm cube share one grid cell; then half of them leave it.
    std::vector<GameObject*> pebbles;
    int enters = 0;
    for (int i = 0; i < 40; ++i) {
        // No two centres are more than about 0.35 apart, and the radii add up to 0.4, so every
        // pebble overlaps every other.
        auto& o = make("p" + std::to_string(i), Vec3(0.01f * static_cast<float>(i % 30), 0.3f, 0.005f * i));
        sphere(o, 0.2f, true);
        // Adds one for an enter and nothing for other hooks.
        o.getComponent<Recorder>()->react = [&](const std::string& hook, Collider&) { enters += hook == "enter"; };
        pebbles.push_back(&o);
    }
    step();
    take();
    // Each of the 40 hears of the 39 others, so a pair counts twice.
    EXPECT_EQ(enters, 40 * 39);
    EXPECT_EQ(Physics::overlapSphere({0.1f, 0.3f, 0.1f}, 0.05f).size(), 40u);
    // Moves every second pebble out of the shared cell in one go. The queries below then check
    // that none is lost, left behind or listed twice.
    for (int i = 0; i < 40; i += 2) pebbles[static_cast<std::size_t>(i)]->transform().translate({50, 0, 0}, false);
    step();
    EXPECT_EQ(Physics::overlapSphere({0.1f, 0.3f, 0.1f}, 0.05f).size(), 20u);
    EXPECT_EQ(Physics::overlapSphere({50.1f, 0.3f, 0.1f}, 0.05f).size(), 20u);
}

// The grid must agree with testing every pair, whatever moves (itself or through a parent, before a step or
// between queries), grows, appears or goes (one by one or a crowd at once).
TEST_F(PhysicsTest, BroadPhaseAgreesWithTestingEveryPair) {
    // A fixed seed, so that a failing round can be run again with the same moves.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto at = [&] { return Vec3(unit(rng) * 24 - 12, unit(rng) * 6, unit(rng) * 24 - 12); };
    // Gives an index below `size`. The list must not be empty, as `size - 1` would wrap round.
    auto pick = [&](std::size_t size) { return static_cast<std::size_t>(unit(rng) * static_cast<float>(size - 1)); };
    std::vector<GameObject*> carriers; // no collider of their own; every fifth collider rides one
    for (int i = 0; i < 8; ++i) {
        carriers.push_back(&engine().createObject("carrier" + std::to_string(i)));
        carriers.back()->transform().setPosition(at());
    }
    // Only the carrier is touched, yet all its riders move, which the grid has to notice without
    // any call on the colliders.
    auto shake = [&](GameObject& carrier) {
        carrier.transform().setPosition(at());
        carrier.transform().rotate({0, unit(rng) * 90, 0});
    };
    std::vector<GameObject*> objects;
    std::vector<Collider*> colliders;
    auto spawn = [&](int i) {
        auto& o = engine().createObject("o" + std::to_string(i));
        o.transform().setPosition(at());
        o.transform().setEulerAngles({unit(rng) * 360, unit(rng) * 360, 0});
        // Takes every fifth object, starting with number 4, and hands the carriers out in turn.
        if (i % 5 == 4) o.transform().setParent(&carriers[static_cast<std::size_t>(i) % carriers.size()]->transform());
        // A few much larger than the cells; the late ones small, so the cell size changes when they come.
        const float size = i % 40 == 0 ? 30.0f : (i < 150 ? 0.3f + unit(rng) * 2 : 0.1f + unit(rng) * 0.3f);
        Collider* c = nullptr;
        // Shape and trigger flag follow different remainders of `i`, so each shape occurs both
        // solid and as a trigger.
        switch (i % 3) {
        case 0: c = &sphere(o, size * 0.5f, i % 2 == 0); break;
        case 1: c = &box(o, Vec3(size, size * 0.5f, size), i % 2 == 0); break;
        default: c = &capsule(o, size * 0.25f, size, i % 3, i % 2 == 0); break;
        }
        // The two lists run in parallel: the same index means the same object. They also keep the
        // order of creation, on which the comparison with the query results relies.
        objects.push_back(&o);
        colliders.push_back(c);
    };
    for (int i = 0; i < 150; ++i) spawn(i);

    // The inside pairs as the events tell them.
    std::set<std::pair<const Collider*, const Collider*>> inside;
    // Mirrors the pairs purely from callbacks and checks their balance on the way: no second enter
    // for a pair, no exit and no stay without an enter. Each side records its own view, so a pair
    // appears in the set in both directions.
    struct Tracker : Component {
        std::set<std::pair<const Collider*, const Collider*>>* inside = nullptr;
        Collider* self = nullptr;
        void onTriggerEnter(Collider& o) override { EXPECT_TRUE(inside->insert({self, &o}).second); }
        void onTriggerExit(Collider& o) override { EXPECT_EQ(inside->erase({self, &o}), 1u); }
        void onTriggerStay(Collider& o) override { EXPECT_TRUE(inside->count({self, &o})); }
    };
    auto track = [&](std::size_t k) {
        auto& t = objects[k]->addComponent<Tracker>();
        // Must be set before the next step, since the callbacks use both pointers.
        t.inside = &inside;
        t.self = colliders[k];
    };
    for (std::size_t k = 0; k < objects.size(); ++k) track(k);

    // The reference answer: all ordered pairs of active colliders with at least one trigger whose
    // shapes overlap. Solid pairs are left out because they send no trigger events.
    auto bruteForce = [&] {
        std::set<std::pair<const Collider*, const Collider*>> out;
        for (auto* x : colliders)
            for (auto* y : colliders)
                if (x != y && x->isActiveAndEnabled() && y->isActiveAndEnabled() &&
                    (x->isTrigger() || y->isTrigger()) && shapes::overlaps(x->worldShape(), y->worldShape()))
                    out.insert({x, y});
        return out;
    };
    std::set<const Collider*> gone; // destroyed in the step of this round
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < 30; ++k) {
            const auto n = pick(objects.size());
            // Five kinds of change take turns, six of each per round. Switching colliders on and
            // off or between trigger and solid makes pairs begin and end without any movement.
            switch (k % 5) {
            case 0: objects[n]->transform().setPosition(at()); break;
            case 1: objects[n]->transform().translate({unit(rng) - 0.5f, 0, unit(rng) - 0.5f}); break;
            case 2: colliders[n]->setEnabled(!colliders[n]->enabled()); break;
            case 3: colliders[n]->setTrigger(!colliders[n]->isTrigger()); break;
            default: shake(*carriers[pick(carriers.size())]); break;
            }
        }
        if (round == 12) { // a crowd at once: forty colliders and a carrier with its riders
            GameObject* carrier = carriers.back();
            // Taken off the list first, so that no later shake can pick a carrier that no longer
            // exists.
            carriers.pop_back();
            engine().destroy(*carrier);
            for (int k = 0; k < 40; ++k) {
                const auto n = pick(objects.size());
                engine().destroy(*objects[n]);
                // The same object may be picked more than once; the set keeps it as one.
                gone.insert(colliders[n]);
            }
            // Riders go down with their carrier. They are looked up before the step, while the
            // carrier can still be asked about its children.
            for (std::size_t k = 0; k < objects.size(); ++k)
                if (objects[k]->transform().isChildOf(carrier->transform())) gone.insert(colliders[k]);
        }
        // Read before the new colliders arrive, to compare with the size after the step.
        const float cellBefore = physics().cellSize();
        if (round == 8) // more than twice as many: the cell size is chosen again
            for (int i = 150; i < 350; ++i) {
                spawn(i);
                // The object just made is the last in the list. It needs its tracker before the
                // step, or its first enters would be missed.
                track(objects.size() - 1);
            }
        step();
        if (round == 8) {
            EXPECT_LT(physics().cellSize(), cellBefore / 1.5f) << "the grid was rebuilt finer";
        }
        if (!gone.empty()) { // the gone heard nothing of their own leaving; their partners did
            // Pairs seen from the survivor's side have already been erased by its exit callback,
            // so only those with a destroyed collider in first place are left to remove.
            std::erase_if(inside, [&](const auto& pair) { return gone.count(pair.first) > 0; });
            // Runs backwards, so that erasing an entry doesn't shift those still to be visited.
            for (std::size_t k = objects.size(); k-- > 0;)
                if (gone.count(colliders[k])) {
                    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(k));
                    colliders.erase(colliders.begin() + static_cast<std::ptrdiff_t>(k));
                }
            gone.clear();
            // Disabled colliders aren't counted by the service, so they are left out of the
            // expected number too.
            EXPECT_EQ(physics().colliderCount(),
                      static_cast<std::size_t>(std::count_if(colliders.begin(), colliders.end(),
                                                             [](auto* c) { return c->isActiveAndEnabled(); })));
        }
        // Comes after the clean-up, because the scan reads every collider on the list and
        // destroyed ones must be off it. It stops the test at the first difference, as later
        // rounds would only carry the error on.
        ASSERT_EQ(inside, bruteForce()) << "round " << round;

        // Queries agree with a plain scan too, with things moved since the step and between the queries.
        for (int q = 0; q < 10; ++q) {
        // Direct moves and moves through a carrier are mixed, and some queries follow no move at
        // all. No step runs in between, so the queries have to catch up by themselves.
        if (q % 2 == 0) objects[pick(objects.size())]->transform().setPosition(at());
        if (q % 3 == 0) shake(*carriers[pick(carriers.size())]);
        const Vec3 c = at();
        // The first five queries are small, with radii up to about 1.1; the others range from 1 to
        // 6 and so take in many more colliders.
        const float r = q < 5 ? 0.1f + unit(rng) : 1 + unit(rng) * 5;
        std::vector<Collider*> expected;
        for (auto* x : colliders)
            if (x->isActiveAndEnabled() && shapes::overlaps(shapes::Shape::sphere(c, r), x->worldShape()))
                expected.push_back(x);
        // Compares the order as well: the plain scan lists colliders in the order they were made,
        // and the query must do the same.
        EXPECT_EQ(Physics::overlapSphere(c, r), expected) << "round " << round;

        const Vec3 dir = glm::normalize(Vec3(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f));
        const Collider* nearest = nullptr;
        // Shrinks with each nearer hit and is passed on as the length limit. The strict comparison
        // leaves an exact tie with the collider made first.
        float best = std::numeric_limits<float>::infinity();
        for (auto* x : colliders)
            if (x->isActiveAndEnabled())
                if (auto h = shapes::raycast(x->worldShape(), c, dir, best); h && h->distance < best) {
                    best = h->distance;
                    nearest = x;
                }
        const auto hit = Physics::raycast(c, dir);
        // A ray that hits nothing counts too: both sides are then null.
        EXPECT_EQ(hit ? hit->collider : nullptr, nearest) << "round " << round;
        }
    }
}

} // namespace
