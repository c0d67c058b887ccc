// A headless meeting of the player's animal and an enemy: the animal runs at it, the enemy notices, runs it
// down and bites; the animal bites back and finishes it with a pounce.
#include "platform/locomotion/animal_controller.h"
#include "platform/locomotion/attack_volume.h"
#include "platform/npc/enemy_ai.h"

#include "engine/engine.h"
#include "engine/game_object.h"

#include "engine_fixture.h"

#include <functional>
#include <vector>

using engine::Vec3;
using platform::locomotion::AnimalController;
using platform::locomotion::AttackVolume;
using platform::locomotion::Gait;
using platform::npc::EnemyAi;
using platform::npc::EnemyState;

namespace {

// The game's bite: a hit volume that hurts the enemy AI it closes on, as the player.
class Bite : public AttackVolume {
public:
    float amount = 20.0f;
    int landed = 0;

protected:
    void onHit(engine::Collider& other) override {
        if (auto* ai = other.gameObject().getComponentInParent<EnemyAi>()) {
            ai->damage(amount, true);
            ++landed;
        }
    }
};

class ChaseSceneTest : public testing_support::EngineTest {
protected:
    ChaseSceneTest() {
        auto& lionObject = engine().createObject("lion");
        lionObject.setTag("Player");
        lion = &lionObject.addComponent<AnimalController>();
        lion->cameraRelative = false; // input along its own heading: forward is +z, at the wolf
        lion->setGait(Gait::Run);
        lion->defense = 0.0f;
        auto& mouth = engine().createObject("mouth", &lionObject.transform());
        mouth.transform().setLocalPosition({0.0f, 0.5f, 1.0f});
        bite = &mouth.addComponent<Bite>();
        lion->damaged.add([this](AnimalController& a, float taken) {
            taken_.push_back(taken);
            lifeAfter_.push_back(a.life);
            hitTimes_.push_back(engine().time().time());
        });
        lion->died.add([this](AnimalController&) { ++deaths_; });

        auto& wolfObject = engine().createObject("wolf");
        wolfObject.transform().setPosition({0.0f, 0.0f, 30.0f});
        wolfObject.transform().setEulerAngles({0.0f, 180.0f, 0.0f});
        wolf = &wolfObject.addComponent<EnemyAi>();
        wolf->wanderRadius = 3.0f;
        wolf->detectionRadius = 12.0f;
        wolfBody.reset(&wolfObject);
    }

    // Frames until `done` holds; false when `seconds` pass first.
    bool stepUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (done()) return true;
            stepFrames(1);
        }
        return done();
    }
    float distance() const { return glm::length(wolf->transform().position() - lion->transform().position()); }

    // The lion runs at the wolf until it is noticed, then stands its ground.
    void runIntoSight() {
        lion->setInput(0.0f, 1.0f);
        ASSERT_TRUE(stepUntil([&] { return wolf->state() == EnemyState::Chase; }, 5.0)) << "never noticed";
        EXPECT_LE(distance(), wolf->detectionRadius);
        EXPECT_GT(distance(), wolf->detectionRadius - 1.0f) << "noticed as it came into range, not later";
        EXPECT_TRUE(taken_.empty());
        lion->setInput(0.0f, 0.0f);
    }

    AnimalController* lion = nullptr;
    Bite* bite = nullptr;
    EnemyAi* wolf = nullptr;
    engine::Ref<engine::GameObject> wolfBody;
    std::vector<float> taken_;
    std::vector<float> lifeAfter_;
    std::vector<double> hitTimes_;
    int deaths_ = 0;
};

TEST_F(ChaseSceneTest, TheEnemyRunsTheAnimalDownAndItDiesOnTheFifthBite) {
    runIntoSight();
    ASSERT_TRUE(stepUntil([&] { return lion->isDead(); }, 15.0));

    EXPECT_EQ(taken_, (std::vector<float>{20, 20, 20, 20, 20}));
    EXPECT_EQ(lifeAfter_, (std::vector<float>{80, 60, 40, 20, 0}));
    EXPECT_EQ(deaths_, 1);
    for (std::size_t i = 1; i < hitTimes_.size(); ++i)
        EXPECT_NEAR(hitTimes_[i] - hitTimes_[i - 1], wolf->attackCooldown, 1.0 / 60.0 + 1e-9) << "bite " << i;

    // The body is left alone.
    stepSeconds(5.0);
    EXPECT_EQ(taken_.size(), 5u);
    EXPECT_NE(wolf->state(), EnemyState::Attack);
    EXPECT_FALSE(wolf->isDead());
}

TEST_F(ChaseSceneTest, TheAnimalBitesBackAndItsPounceKillsTheEnemy) {
    runIntoSight();
    ASSERT_TRUE(stepUntil([&] { return !taken_.empty(); }, 5.0)) << "the wolf never reached the lion";
    stepSeconds(0.6); // the hurt reaction passes

    // Bite back: the mouth opens onto the wolf's body.
    ASSERT_TRUE(lion->setAttack(1));
    stepFrames(2);
    EXPECT_EQ(bite->landed, 1);
    EXPECT_FLOAT_EQ(wolf->currentHealth(), 80.0f);
    EXPECT_FALSE(wolf->isDead());

    // The pounce: the wolf is held still while time runs, then takes 200 as the player.
    wolf->pause();
    const auto bitten = taken_.size();
    stepSeconds(3.0);
    EXPECT_EQ(taken_.size(), bitten) << "a paused enemy does not bite";
    wolf->damage(200.0f, true);
    EXPECT_TRUE(wolf->isDead());
    EXPECT_FLOAT_EQ(wolf->currentHealth(), 0.0f);

    stepSeconds(wolf->corpseTime + 0.1);
    EXPECT_FALSE(wolfBody) << "the default death routine removes the body";
    EXPECT_EQ(taken_.size(), bitten);
    EXPECT_FALSE(lion->isDead());
    EXPECT_FLOAT_EQ(lion->life, 100.0f - 20.0f * static_cast<float>(bitten));
}

} // namespace
