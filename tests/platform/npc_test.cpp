/*
 * These tests drive the enemy AI through real engine frames and check what it does to a damageable
 * player and to itself. A test places an enemy and usually a victim, sets the AI's public fields
 * before the first frame, then steps frames or seconds and reads positions, states and recorded
 * hits. Victim keeps a log of bites with game time, and RecordingEnemy replaces the death routine
 * so that the body outlives its death. Results depend on elapsed frames, so the order of steps
 * within a test is part of what it checks. The wander test alone builds engines of its own,
 * because it has to choose the seed.
 */
#include "platform/npc/enemy_ai.h"

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "platform/damageable.h"

#include "engine_fixture.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using engine::Vec3;
using platform::npc::EnemyAi;
using platform::npc::EnemyState;

namespace {

// One frame at 60 per second. It also serves as the tolerance for timed events, since a bite can
// only land on a frame, up to one frame later than its exact due time.
constexpr double kFrame = 1.0 / 60.0;

// Something to bite: records each hit with its amount, its point and the game time it came at.
class Victim : public engine::Component, public platform::Damageable {
public:
    struct Hit {
        float amount;
        Vec3 from;
        double at;
    };
    // Hits are still logged once life has run out, so a bite on a dead victim would show up as an
    // extra entry.
    void receiveDamage(float amount, const Vec3& from) override {
        hits.push_back({amount, from, engine().time().time()});
        life -= amount;
    }
    bool isDead() const override { return life <= 0.0f; }

    std::vector<Hit> hits;
    // At 20 a bite, the fifth bite brings this to 0. Tests also set it directly to kill the victim
    // at once.
    float life = 100.0f;
};

// Records when its death routine starts, and keeps the body so the test can go on poking it.
class RecordingEnemy : public EnemyAi {
public:
    int deathStarts = 0;
    double diedAt = -1.0;

protected:
    // Does not call the base routine, which would remove the body after corpseTime, so tests can
    // still read the enemy after it has died.
    engine::Routine deathRoutine() override {
        ++deathStarts;
        diedAt = engine().time().time();
        // Has to come before the first co_await: the health bar test reads enabled() straight
        // after the killing damage() call, with no frame in between.
        setEnabled(false);
        co_await engine::seconds(60.0);
    }
};

// Distance on the ground plane. The points are taken by value, so flattening them leaves the
// caller's vectors alone.
float flatDistance(Vec3 a, Vec3 b) {
    a.y = b.y = 0.0f;
    return glm::length(a - b);
}

class NpcTest : public testing_support::EngineTest {
protected:
    // Builds an enemy of the plain type or of a recording subclass. The wander radius is 0 unless
    // asked for, so that tests can expect an idle enemy to stay exactly where it was put. The
    // engine owns the object, so the reference is dead after destroy() or restart().
    template <class T = EnemyAi>
    T& makeEnemy(Vec3 at, float wanderRadius = 0.0f) {
        auto& o = engine().createObject("wolf");
        o.transform().setPosition(at);
        auto& ai = o.addComponent<T>();
        ai.wanderRadius = wanderRadius;
        return ai;
    }
    Victim& makePlayer(Vec3 at) {
        auto& o = engine().createObject("lion");
        o.setTag("Player");
        o.transform().setPosition(at);
        return o.addComponent<Victim>();
    }
    // Seconds the run took to pass from one hit to the next, and whether each hit carried 20 from `from`.
    static void expectHitsEvery(const std::vector<Victim::Hit>& hits, double period, const Vec3& from) {
        // Times are measured from the first hit and not from the previous one, so the one-frame
        // allowance cannot add up: with a period of 1.5 the fourth hit is due 4.5 s after the
        // first, give or take a frame. The extra 1e-9 absorbs rounding of the doubles.
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_FLOAT_EQ(hits[i].amount, 20.0f) << "hit " << i;
            EXPECT_NEAR(glm::length(hits[i].from - from), 0.0f, 1e-4f) << "hit " << i;
            EXPECT_NEAR(hits[i].at - hits[0].at, period * static_cast<double>(i), kFrame + 1e-9) << "hit " << i;
        }
    }
};

TEST_F(NpcTest, DamageLowersHealthAndDeathRunsOnceAtZeroOrBelow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> amounts;
        float health;
        bool dead;
    };
    // Health starts at 100. 15 and 24 leave 61; 60 and 40 land exactly on 0, which already counts
    // as dead; 200 is clamped to 0 and does not leave -100. Zero, negative and NaN amounts change
    // nothing, so damage cannot be used to heal.
    const std::vector<Case> cases = {
        {"hurt", {15.0f, 24.0f}, 61.0f, false},
        {"exactly zero", {60.0f, 40.0f}, 0.0f, true},
        {"overkill", {200.0f}, 0.0f, true},
        {"after death", {100.0f, 50.0f, 200.0f}, 0.0f, true},
        {"nothing to take", {0.0f, -30.0f, nan}, 100.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& ai = makeEnemy<RecordingEnemy>({0, 0, 0});
        stepFrames(1);
        for (float a : c.amounts) ai.damage(a, true);
        EXPECT_FLOAT_EQ(ai.currentHealth(), c.health);
        EXPECT_EQ(ai.isDead(), c.dead);
        EXPECT_EQ(ai.deathStarts, c.dead ? 1 : 0) << "the death routine runs exactly once";
        if (c.dead) {
            EXPECT_EQ(ai.state(), EnemyState::Dead);
        }
        // The cases share one engine, so the wolf is removed before the next one is made on the
        // same spot.
        engine().destroy(ai.gameObject());
        stepFrames(1);
    }
}

// The victim stands 1.5 m away, within reach, so exactly one bite has landed before the wolf is
// killed. This test uses the plain EnemyAi because the default death routine is the thing under
// test.
TEST_F(NpcTest, DeathStopsBitesShowsTheAnimationAndTheDefaultRoutineRemovesTheBody) {
    auto& victim = makePlayer({0, 0, 1.5f});
    auto& ai = makeEnemy({0, 0, 0});
    auto& animator = ai.gameObject().addComponent<engine::Animator>();
    ai.corpseTime = 2.0f;
    // A Ref turns false once its object is gone, whereas ai and animator would dangle after the
    // body is removed.
    engine::Ref<engine::GameObject> body(ai.gameObject());
    stepFrames(1);
    ASSERT_EQ(victim.hits.size(), 1u);
    ASSERT_NE(ai.boxCollider(), nullptr) << "the AI brings its own body box";
    EXPECT_TRUE(ai.boxCollider()->enabled());

    ai.damage(150.0f, true);
    EXPECT_TRUE(animator.getBool(EnemyAi::kDeadParam));
    EXPECT_FALSE(ai.boxCollider()->enabled()) << "a corpse does not block";
    // Longer than the 1.5 s bite cooldown, so a living wolf would have bitten again, yet just
    // short of the 2 s corpseTime. The further 0.2 s reaches 2.1 s, past the removal.
    stepSeconds(1.9);
    EXPECT_EQ(victim.hits.size(), 1u) << "the dead do not bite";
    EXPECT_TRUE(body);
    stepSeconds(0.2);
    EXPECT_FALSE(body) << "gone corpseTime after death";
}

TEST_F(NpcTest, BitesLandAtOnceThenEveryCooldownWithTwentyAtTheContactPoint) {
    struct Case {
        const char* name;
        bool contactPoint;
        float timeScale;
        double realPeriod;
    };
    // realPeriod is the 1.5 s cooldown divided by the time scale: at half speed, 1.5 / 0.5 = 3 s
    // have to be stepped for each bite, while the recorded game times stay 1.5 s apart.
    const std::vector<Case> cases = {
        {"own position", false, 1.0f, 1.5},
        {"contact point", true, 1.0f, 1.5},
        {"half speed: the cooldown is game time", false, 0.5f, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh engine, with time and time scale back at the start. References
        // from the previous round are dead from here on.
        restart();
        engine().time().setTimeScale(c.timeScale);
        auto& victim = makePlayer({0, 0, 1.5f}); // straight ahead, within reach
        auto& ai = makeEnemy({0, 0, 0});
        Vec3 from{0, 0, 0};
        if (c.contactPoint) {
            // The mouth is a child of the wolf. The wolf stands at the origin and faces its victim
            // along +z, so the local offset is also the world point the hit should report.
            auto& mouth = engine().createObject("mouth", &ai.transform());
            mouth.transform().setLocalPosition({0, 0.8f, 1.0f});
            ai.contactPoint = &mouth.transform();
            from = {0, 0.8f, 1.0f};
        }
        stepFrames(1);
        ASSERT_EQ(victim.hits.size(), 1u) << "the first bite lands on the first frame in reach";
        // Bites fall at 0, 1.5, 3 and 4.5 s of game time, which makes four; the extra 0.1 s keeps
        // frame rounding from losing the last. Four bites of 20 leave 20 life, and one more period
        // brings the fifth, deadly one.
        stepSeconds(c.realPeriod * 3 + 0.1);
        ASSERT_EQ(victim.hits.size(), 4u);
        expectHitsEvery(victim.hits, 1.5, from);
        EXPECT_EQ(ai.state(), EnemyState::Attack);
        EXPECT_FLOAT_EQ(victim.life, 20.0f);
        stepSeconds(c.realPeriod);
        EXPECT_TRUE(victim.isDead());
        const auto count = victim.hits.size();
        stepSeconds(c.realPeriod * 3);
        EXPECT_EQ(victim.hits.size(), count) << "a dead victim is left alone";
        EXPECT_NE(ai.state(), EnemyState::Attack);
    }
}

TEST_F(NpcTest, DetectsChasesAtRunSpeedAndGivesUpBeyondTheChaseRadius) {
    auto& far = makePlayer({0, 0, 14.0f});
    auto& ai = makeEnemy({0, 0, 0});
    ai.detectionRadius = 12.0f;
    ai.chaseRadius = 20.0f;
    ai.runSpeed = 5.0f;
    stepSeconds(1.0);
    EXPECT_EQ(ai.chaseTarget(), nullptr) << "14 m is out of sight";
    EXPECT_NEAR(glm::length(ai.transform().position()), 0.0f, 1e-4f);

    // 10 m is inside the detection radius of 12, where 14 was not. A second at 5 m/s should bring
    // the wolf to x = 5, give or take the 0.083 m it covers in one frame.
    far.transform().setPosition({10.0f, 0, 0}); // comes into sight, to the right
    stepSeconds(1.0);
    EXPECT_EQ(ai.chaseTarget(), &far.transform());
    EXPECT_EQ(ai.state(), EnemyState::Chase);
    EXPECT_NEAR(ai.transform().position().x, 5.0f, 5.0f * kFrame + 1e-3f) << "a second at run speed";
    EXPECT_GT(ai.transform().forward().x, 0.99f) << "faces where it runs";
    EXPECT_TRUE(far.hits.empty());

    // After 1.7 s the wolf has run at most 8.5 m, which leaves a gap of 1.5 m. The 0.7 s stepped
    // here is shorter than the cooldown, so no second bite can follow.
    stepSeconds(0.7);
    ASSERT_EQ(far.hits.size(), 1u) << "bites once in reach";
    EXPECT_LE(flatDistance(ai.transform().position(), far.transform().position()), ai.attackRange);

    // The lion bolts well out of the chase radius: the wolf walks back home.
    far.transform().setPosition({40.0f, 0, 0});
    // The gap is now over 30 m against a chase radius of 20, and the target has to be dropped on
    // the very next frame.
    stepFrames(1);
    EXPECT_EQ(ai.chaseTarget(), nullptr);
    // Enough for the way home even at walking pace: 8.5 m at 1.5 m/s takes under 6 s.
    stepSeconds(10.0);
    EXPECT_NEAR(glm::length(ai.transform().position()), 0.0f, 1e-3f);
    EXPECT_EQ(ai.state(), EnemyState::Idle);
    EXPECT_EQ(far.hits.size(), 1u);
}

// Both wolves stand about 30 m from the player and take the same damage; only the second argument
// differs. The one hurt with true runs towards +z, and the other has to stay idle on its spot,
// which shows that being hurt alone does not start a chase.
TEST_F(NpcTest, DamageAsPlayerProvokesAChaseFromAnyDistance) {
    auto& player = makePlayer({0, 0, 30.0f});
    auto& bystander = makeEnemy({5.0f, 0, 0});
    auto& provoked = makeEnemy({-5.0f, 0, 0});
    stepFrames(1);
    bystander.damage(10.0f, false);
    provoked.damage(10.0f, true);
    stepSeconds(2.0);
    EXPECT_EQ(bystander.chaseTarget(), nullptr);
    EXPECT_NEAR(bystander.transform().position().z, 0.0f, 1e-4f);
    EXPECT_EQ(provoked.chaseTarget(), &player.transform());
    EXPECT_GT(provoked.transform().position().z, 8.0f);
}

TEST_F(NpcTest, PausingOrDisablingFreezesMovementAndBites) {
    struct Case {
        const char* name;
        // Plain function pointers are enough because the lambdas in the table capture nothing.
        void (*stop)(EnemyAi&);
        void (*go)(EnemyAi&);
    };
    const std::vector<Case> cases = {
        {"pause", [](EnemyAi& a) { a.pause(); }, [](EnemyAi& a) { a.resume(); }},
        {"enabled flag", [](EnemyAi& a) { a.setEnabled(false); }, [](EnemyAi& a) { a.setEnabled(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        auto& victim = makePlayer({0, 0, 6.0f});
        auto& ai = makeEnemy({0, 0, 0});
        auto& animator = ai.gameObject().addComponent<engine::Animator>();
        stepSeconds(0.3); // running at it
        ASSERT_EQ(ai.state(), EnemyState::Chase);
        EXPECT_GT(animator.getFloat(EnemyAi::kSpeedParam), 0.0f);

        c.stop(ai);
        const Vec3 frozen = ai.transform().position();
        // The wolf was already running at a victim 6 m away, so 4 s would let it arrive and bite
        // if anything still moved. The position is compared exactly, since even a small drift
        // would be wrong.
        stepSeconds(4.0);
        EXPECT_EQ(ai.transform().position(), frozen);
        EXPECT_TRUE(victim.hits.empty());
        EXPECT_FLOAT_EQ(animator.getFloat(EnemyAi::kSpeedParam), 0.0f) << "no running on the spot";

        // Hurt while frozen (the pounce pauses, then strikes): health still drops.
        ai.damage(30.0f, true);
        EXPECT_FLOAT_EQ(ai.currentHealth(), 70.0f);

        c.go(ai);
        // Room to cover the remaining distance and bite once; a second bite would need another 1.5
        // s of cooldown.
        stepSeconds(1.0);
        EXPECT_NE(ai.transform().position(), frozen);
        EXPECT_EQ(victim.hits.size(), 1u) << "bites again once going";
    }
}

// Positions of one wandering enemy, frame by frame, in a fresh engine seeded with `seed`.
std::vector<Vec3> wanderPath(std::uint64_t seed, float radius, double seconds) {
    // Declared before the engine so that it is destroyed after it: the data directory outlives the
    // engine that uses it.
    testing_support::TempDir dir;
    engine::EngineConfig config;
    config.dataDir = dir.path();
    config.seed = seed;
    config.echoLevel = engine::LogLevel::Off;
    engine::Engine e(config);
    auto& o = e.createObject("deer");
    o.transform().setPosition({3.0f, 0.0f, -2.0f});
    auto& ai = o.addComponent<EnemyAi>();
    ai.wanderRadius = radius;
    ai.wanderWaitMin = 0.2f;
    ai.wanderWaitMax = 0.6f;
    std::vector<Vec3> path;
    // The cast drops a partial frame. Runs that are compared pass the same length of time, so
    // their paths have the same number of entries.
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
        e.frame(kFrame);
        path.push_back(o.transform().position());
    }
    return path;
}

TEST_F(NpcTest, WanderStaysWithinItsRadiusAtWalkSpeedAndRepeatsForASeed) {
    const float radius = 6.0f;
    const Vec3 home{3.0f, 0.0f, -2.0f};
    const auto path = wanderPath(11, radius, 60.0);
    float farthest = 0.0f;
    // Starting from home puts the first frame's step under the speed check as well. At 1.5 m/s a
    // frame may cover 0.025 m.
    Vec3 previous = home;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const float d = flatDistance(path[i], home);
        ASSERT_LE(d, radius + 1e-3f) << "frame " << i;
        ASSERT_LE(glm::length(path[i] - previous), 1.5f * kFrame + 1e-4f) << "walks, frame " << i;
        EXPECT_FLOAT_EQ(path[i].y, 0.0f);
        farthest = std::max(farthest, d);
        previous = path[i];
    }
    // Guards against an enemy that passes the limits above by standing still: within a minute it
    // has to get more than 3.6 m from home.
    EXPECT_GT(farthest, radius * 0.6f) << "it does roam";

    // Compared bit for bit, so every random choice has to come from the engine's seed. Another
    // seed has to give another path, or the first comparison would prove little.
    EXPECT_EQ(wanderPath(11, radius, 60.0), path);
    EXPECT_NE(wanderPath(12, radius, 60.0), path);
}

TEST_F(NpcTest, FollowsItsCompanionWithoutBitingIt) {
    auto& companion = makePlayer({8.0f, 0, 0}); // tagged "Player", but a companion is never prey
    auto& ai = makeEnemy({0, 0, 0}, 5.0f);
    ai.setFollowTarget(&companion.transform());
    stepSeconds(4.0);
    EXPECT_EQ(ai.state(), EnemyState::Follow);
    EXPECT_NEAR(flatDistance(ai.transform().position(), companion.transform().position()), ai.followDistance,
                1e-3f);
    EXPECT_TRUE(companion.hits.empty());

    companion.transform().setPosition({8.0f, 0, 20.0f});
    stepSeconds(6.0);
    EXPECT_NEAR(flatDistance(ai.transform().position(), companion.transform().position()), ai.followDistance,
                1e-3f);

    // Another lion is fair game; the pet goes back to its companion afterwards.
    auto& stranger = makePlayer({ai.transform().position().x - 4.0f, 0, ai.transform().position().z});
    stepSeconds(1.0);
    EXPECT_EQ(ai.chaseTarget(), &stranger.transform());
    EXPECT_FALSE(stranger.hits.empty());
    // Ends the hunt at once; biting the stranger to death would take five bites over 6 s.
    stranger.life = 0.0f;
    stepSeconds(4.0);
    EXPECT_EQ(ai.state(), EnemyState::Follow);
    EXPECT_NEAR(flatDistance(ai.transform().position(), companion.transform().position()), ai.followDistance,
                1e-3f);

    // The companion leaves the scene: the enemy settles where it stands.
    const Vec3 left = ai.transform().position();
    // The companion reference is dead after this. Home is compared instead of the position,
    // because with a wander radius of 5 the wolf may set off again from its new home.
    engine().destroy(companion.gameObject());
    stepSeconds(0.1);
    EXPECT_EQ(ai.followTarget(), nullptr);
    EXPECT_EQ(ai.home(), left);
}

// Steps through one hurt on a single clock: the number is gone after 1 s, the bar stays full for 2
// s and then fades over 1 s. Later steps count on the time already passed, so changing one
// stepSeconds shifts the checks after it. RecordingEnemy keeps the body for the killing blow at
// the end.
TEST_F(NpcTest, HealthBarAndCombatTextShowTheHurtThenFadeAndHide) {
    auto& ai = makeEnemy<RecordingEnemy>({0, 0, 0});
    auto& bar = engine().createObject("bar", &ai.transform());
    auto& fill = bar.addComponent<engine::Image>();
    auto& group = bar.addComponent<engine::CanvasGroup>();
    auto& label = engine().createObject("damage", &ai.transform());
    // This is the label's resting height. The number floats up from here, and the label has to be
    // back at 2 once hidden, or each hurt would start higher than the last.
    label.transform().setLocalPosition({0, 2.0f, 0});
    auto& text = label.addComponent<engine::Text>();
    ai.healthBar = &fill;
    ai.combatText = &text;
    ai.healthBarShowTime = 2.0f;
    ai.healthBarFadeTime = 1.0f;
    ai.combatTextTime = 1.0f;
    stepFrames(1);
    EXPECT_FALSE(bar.activeSelf()) << "no bar before the first hurt";
    EXPECT_FALSE(label.activeSelf());

    ai.damage(25.0f, true);
    EXPECT_TRUE(ai.healthBarShowing());
    EXPECT_FLOAT_EQ(fill.fillAmount(), 0.75f);
    EXPECT_FLOAT_EQ(group.alpha(), 1.0f);
    EXPECT_EQ(text.text, "25");
    EXPECT_TRUE(label.activeSelf());
    stepSeconds(0.5);
    EXPECT_GT(label.transform().localPosition().y, 2.3f) << "the number floats up";
    stepSeconds(0.6);
    EXPECT_FALSE(label.activeSelf());
    EXPECT_FLOAT_EQ(label.transform().localPosition().y, 2.0f);

    // 0.5 + 0.6 + 1.4 = 2.5 s: 2 s shown, then half of the 1 s fade, so alpha is 0.5. The
    // tolerance of 0.05 is about three frames of fading. Another 0.6 s makes 3.1 s, past the end.
    stepSeconds(1.4); // 2.5 s after the hurt: half faded
    EXPECT_NEAR(group.alpha(), 0.5f, 0.05f);
    EXPECT_TRUE(bar.activeSelf());
    stepSeconds(0.6);
    EXPECT_FALSE(ai.healthBarShowing());
    EXPECT_FALSE(bar.activeSelf());

    // A killing blow: the routine switches the AI off, and the bar still fades out on its own.
    ai.damage(75.0f, true);
    EXPECT_FLOAT_EQ(fill.fillAmount(), 0.0f);
    // Skips the 2 s of showing: half a second later alpha is already 0.5. The fade has to go on
    // although the AI is disabled by then.
    ai.fadeOutHealthBar();
    EXPECT_FALSE(ai.enabled());
    stepSeconds(0.5);
    EXPECT_NEAR(group.alpha(), 0.5f, 0.05f);
    stepSeconds(0.6);
    EXPECT_FALSE(bar.activeSelf());
    // Checked without a frame in between, so the call has to hide the label itself and not leave
    // it to a later update.
    ai.hideCombatText();
    EXPECT_FALSE(label.activeSelf());
}

} // namespace
