// The five abilities: charges from the profile, meters and cooldown overlays, the effects and their damage
// volumes, the fireball's delay and the video request when no charge is left.
#include "attack_fixture.h"

#include "engine/operations.h"
#include "platform/locomotion/projectile.h"
#include "platform/props/mesh_fragmenter.h"

#include <gmock/gmock.h>

#include <map>

namespace attack_test {
namespace {

using profile::PrefsManager;

// Equips the attack scene with something for all five slots. The fire, venom and air rings are
// hidden children of the player that are switched on and off, while snow and fireball are prefabs
// copied on use, so tests follow those through NewSnowEffect and NewFireBall. Helpers address an
// ability by slot number, 0 to 4.
class AbilitiesTest : public AttackScene {
protected:
    AbilitiesTest() {
        attack->FireEffect = effect("FireEffect", [](level::AutoAttackTrigger& t) { t.IsFireAttack = true; });
        attack->VenomEffect = effect("VenomEffect", [](level::AutoAttackTrigger& t) { t.isVenomAttack = true; });
        attack->AirFireEffect = effect("AirFireEffect", [](level::AutoAttackTrigger&) {});
        attack->snowEffect = level::Prefab("SnowEffect", [](GameObject& o) {
            auto& zone = o.addComponent<engine::SphereCollider>();
            zone.setRadius(3.0f);
            zone.setTrigger(true);
            o.addComponent<level::AutoAttackTrigger>().isSnowAttack = true;
        });
        // Places the copy 2 units ahead: with the player at the origin the ring's centre is (0, 0,
        // 2), and its radius of 3 reaches z = 5.
        attack->SnowEffectOffSet = {0.0f, 0.0f, 2.0f};
        attack->FireBall = level::Prefab("FireBall", [](GameObject& o) {
            auto& ball = o.addComponent<engine::SphereCollider>();
            ball.setRadius(0.5f);
            ball.setTrigger(true);
            // Long enough for the ball to outlive its ability's meter, which the fireball test
            // relies on.
            o.addComponent<platform::locomotion::Projectile>().lifetime = 6.0f;
            auto& hit = o.addComponent<level::AutoAttackTrigger>();
            hit.isFireRockAttack = true;
            // The upper bound is exclusive, so 40 and 41 give exactly 40 damage and a test can
            // compare health for equality. The rings do the same with 10 and 11.
            hit.minDamage = 40;
            hit.maxDamage = 41;
        });
        auto& muzzle = object("positionFireBall", player);
        muzzle.transform().setLocalPosition({0.0f, 1.0f, 1.5f});
        attack->positionFireBall = muzzle.transform();
    }

    // A ring effect on the animal, hidden until used: a trigger sphere with its damage volume.
    engine::Ref<GameObject> effect(const std::string& name, const std::function<void(level::AutoAttackTrigger&)>& kind) {
        auto& o = object(name, player, false);
        auto& zone = o.addComponent<engine::SphereCollider>();
        zone.setRadius(3.0f);
        zone.setTrigger(true);
        auto& volume = o.addComponent<level::AutoAttackTrigger>();
        volume.minDamage = 10;
        volume.maxDamage = 11;
        // Comes after the damage range is set, so a kind may also replace it.
        kind(volume);
        return o;
    }

    // Through the names the HUD buttons and the reward callbacks use.
    void use(int slot) {
        // The order defines the slot numbers and must match the button list in button(), the HUD's
        // counts and the profile's ability indices. A swapped entry would press one ability and
        // check another.
        const char* ops[] = {"PlayFireEffect", "PlaySnowEffect", "FireBallEffect", "PlayVenomEffect", "PlayAirFireEffect"};
        engine().operations().callOn(*attack, ops[slot], {});
    }
    GameObject& button(int slot) {
        const engine::Ref<GameObject>* buttons[] = {&hud->fireEffectButton, &hud->snowEffectbutton, &hud->FireBallButton,
                                                    &hud->VenomEffectValue, &hud->AirFireEffect};
        // The first star reaches the HUD's reference, the second the object it refers to.
        return **buttons[slot];
    }
    bool ready(int slot) { return button(slot).getComponent<engine::Button>()->interactable; }
    // Relies on the cooldown overlay being the button's first child.
    bool overlay(int slot) { return button(slot).transform().child(0).gameObject().activeSelf(); }
    std::string count(int slot) { return hud->AllAbilityCount[static_cast<std::size_t>(slot)]->text; }
};

TEST_F(AbilitiesTest, FireRingBurnsForItsMeterThenRefillsStretchedBySlowMotion) {
    for (const float scale : {1.0f, 0.25f}) {
        SCOPED_TRACE(scale);
        // Both passes start from five charges; otherwise the second would begin with the four left
        // by the first.
        PrefsManager::SetAbalityStatus(0, 5);
        engine().time().setTimeScale(scale);
        const double start = gameTime();
        use(0);
        EXPECT_TRUE(attack->FireEffect->activeSelf());
        EXPECT_FALSE(ready(0));
        EXPECT_TRUE(overlay(0));
        EXPECT_EQ(PrefsManager::GetAbilityStatus(0), 4);
        EXPECT_EQ(count(0), "4");
        use(0);
        EXPECT_EQ(PrefsManager::GetAbilityStatus(0), 4) << "a locked ability takes no second charge";

        ASSERT_TRUE(runUntil([&] { return !attack->FireEffect->activeSelf(); }, 40.0));
        // The meter drains at 0.15 a second, so the ring lasts 1 / 0.15 = 6.67 game seconds at
        // either time scale. At a scale of 0.25 that is about 26.7 seconds of real time.
        EXPECT_NEAR(gameTime() - start, 1.0 / 0.15, 0.02);
        const double off = gameTime();
        ASSERT_TRUE(runUntil([&] { return ready(0); }, 40.0));
        // The refill covers 0.99 at 0.25 a second, 3.96 game seconds, and the button stays locked
        // until it ends.
        EXPECT_NEAR(gameTime() - off, 0.99 / 0.25, 0.02);
        EXPECT_FALSE(overlay(0));
        EXPECT_EQ(attack->timeValue, 1.0f);
        EXPECT_FLOAT_EQ(hud->fireEffectButton->transform().child(0).gameObject().getComponent<engine::Image>()->fillAmount(),
                        1.0f);
    }
}

TEST_F(AbilitiesTest, EnemiesInAFireRingShareOneStayHitASecond) {
    std::vector<Prey> enemies{prey("left", {-2.0f, 0.0f, 0.0f}, "Enemy", 1000.0f),
                              prey("right", {2.0f, 0.0f, 0.0f}, "Enemy", 1000.0f)};
    stepFrames(1, kDt);
    use(0);
    std::map<EnemyAi*, float> health;
    for (auto& e : enemies) health[e.ai] = e.ai->maxHealth();
    std::vector<double> hits; // game times of every hit on either
    run(5.0, [&] {
        // Binding by reference lets the loop store the new health, so a drop is recorded once and
        // the next is measured from there.
        for (auto& [ai, last] : health)
            if (ai->currentHealth() != last) {
                EXPECT_EQ(last - ai->currentHealth(), 10.0f);
                last = ai->currentHealth();
                hits.push_back(gameTime());
            }
    });
    // Two entry hits plus a stay hit about once a second for 5 seconds give 6 to 8, depending on
    // which steps the first and last fall in. If each enemy had its own timer, the stay hits would
    // double and pass the upper limit. Being an assertion, it also guards the indexing below.
    ASSERT_GE(hits.size(), 6u);
    EXPECT_EQ(hits[0], hits[1]) << "both are hit as the ring appears";
    // The first stay hit may come in the same step as the entries; from then on one a second, for both.
    // A freed lock waits for the next physics step, so a gap may run a step over the second.
    for (std::size_t i = 3; i < hits.size(); ++i) {
        EXPECT_GE(hits[i] - hits[i - 1], 1.0 - 1e-6) << i;
        EXPECT_LE(hits[i] - hits[i - 1], 1.05) << i;
    }
    EXPECT_LE(hits.size(), 8u);
}

TEST_F(AbilitiesTest, SnowRingCopyHitsOneEnemyOnceAndVanishesWithItsMeter) {
    // Both inside the ring, out of the bite's reach.
    auto near = prey("near", {1.5f, 0.0f, 3.5f}, "Enemy", 1000.0f);
    auto far = prey("far", {-1.5f, 0.0f, 3.5f}, "Enemy", 1000.0f);
    auto& crate = object("crate"); // entering in the same step as the enemies: a prop is not an enemy
    crate.setTag("Props");
    crate.transform().setPosition({0.0f, 0.0f, 4.5f});
    crate.addComponent<engine::BoxCollider>().setSize(Vec3{0.5f});
    stepFrames(1, kDt);
    const double start = gameTime();
    use(1);
    ASSERT_TRUE(attack->NewSnowEffect);
    // A reference of the test's own, which turns empty when the object is destroyed; the wait
    // below depends on that.
    engine::Ref<GameObject> copy = attack->NewSnowEffect;
    EXPECT_EQ(copy->transform().position(), (Vec3{0.0f, 0.0f, 2.0f}));
    stepFrames(1, kDt);
    EXPECT_EQ(animal->attack(), 3) << "the animal strikes with the ring";
    run(1.0);
    const float lostNear = 1000.0f - near.ai->currentHealth(), lostFar = 1000.0f - far.ai->currentHealth();
    // Adding the two comparisons counts the enemies that were hurt. The crate breaks as well,
    // without using up the single enemy hit.
    EXPECT_EQ((lostNear > 0.0f) + (lostFar > 0.0f), 1) << "one enemy per snow volume";
    EXPECT_THAT(std::max(lostNear, lostFar), testing::AnyOf(150.0f, 151.0f));
    // Losing the collider ends the damage, but the object itself stays visible until the meter
    // runs out at 2 seconds.
    EXPECT_EQ(copy->getComponent<engine::Collider>(), nullptr) << "its collider went with the hit";
    EXPECT_TRUE(engine().service<platform::props::MeshFragmenter>().isBroken(crate));
    EXPECT_EQ(hud->pointsCounterChecking, 40);
    ASSERT_TRUE(runUntil([&] { return !copy; }));
    EXPECT_NEAR(gameTime() - start, 2.0, 0.02);
    EXPECT_FALSE(ready(1)) << "then it refills";
}

TEST_F(AbilitiesTest, FireballComesOutPointEightSecondsAfterThePressWithItsOverlay) {
    auto ahead = prey("ahead", {0.0f, 0.0f, 12.0f}, "Enemy", 1000.0f);
    stepFrames(1, kDt);
    const double start = gameTime();
    use(2);
    EXPECT_FALSE(ready(2));
    // The button locks on the press, while the overlay waits for the ball.
    EXPECT_FALSE(overlay(2));
    stepFrames(1, kDt);
    EXPECT_EQ(animal->intParam(), 9);
    EXPECT_EQ(animal->input(), engine::Vec2(0.0f));
    ASSERT_TRUE(runUntil([&] {
        // Checked at each poll, so the overlay and the ball have to appear together, not merely
        // both be there in the end.
        EXPECT_EQ(overlay(2), static_cast<bool>(attack->NewFireBall));
        return static_cast<bool>(attack->NewFireBall);
    }));
    EXPECT_NEAR(gameTime() - start, 0.8, 0.02);
    EXPECT_LT(glm::length(attack->NewFireBall->transform().position() - attack->positionFireBall->position()), 1e-4f);
    EXPECT_TRUE(runUntil([&] { return ahead.ai->currentHealth() == 960.0f; }, 1.0)) << "it flies ahead and hits";
    ASSERT_TRUE(runUntil([&] { return ready(2); }));
    // Counted from the press, the 2 seconds include the 0.8 of delay; with the refill of 3.96 the
    // button is ready after about 5.96.
    EXPECT_NEAR(gameTime() - start, 2.0 + 0.99 / 0.25, 0.05);
    EXPECT_TRUE(attack->NewFireBall) << "the meter leaves the ball alone";
    // The ball appeared at 0.8 and lives 6 seconds, until about 6.8. It is thus still flying when
    // the button is ready at 5.96 and gone one second later, at 6.96.
    run(1.0);
    EXPECT_FALSE(attack->NewFireBall) << "it is gone at the end of its flight";
}

TEST_F(AbilitiesTest, AFreshProfileHasOneChargeEachThenAsksForAVideo) {
    struct Case {
        int slot;
        int rewardCode;
        const char* event;
    };
    const Case cases[] = {{0, 14, "Rewarded_FireEffect_Requested"},
                          {1, 15, "Rewarded_SnowEffect_Requested"},
                          {2, 16, "Rewarded_Fireball_Requested"},
                          {3, 17, "Rewarded_VenomEffect_Requested"},
                          {4, 18, "Rewarded_TronadoEffect_Requested"}};
    stepFrames(1, kDt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const int requests = ads->requestCount();
        use(c.slot);
        EXPECT_EQ(PrefsManager::GetAbilityStatus(c.slot), 0);
        EXPECT_EQ(count(c.slot), "AD");
        // The button has to unlock first: a press during the cooldown is ignored and would not get
        // as far as the video request.
        ASSERT_TRUE(runUntil([&] { return ready(c.slot); }));
        // The code is static and keeps its last value, so it is zeroed to prove that this very
        // press sets it.
        rewards::Data_GF::AdType() = 0;
        use(c.slot);
        EXPECT_EQ(rewards::Data_GF::AdType(), c.rewardCode);
        EXPECT_EQ(ads->requestCount(), requests + 1);
        EXPECT_EQ(firebaseEvents().back(), c.event);
        EXPECT_TRUE(ready(c.slot)) << "a request uses nothing";
    }
}

TEST_F(AbilitiesTest, WithoutTheAnalyticsSinkOnlyTheFireRingHoldsBackItsRequest) {
    PrefsManager::SetAbalityStatus(0, 0);
    PrefsManager::SetAbalityStatus(3, -2);
    // Removed by name, with a frame stepped so that it is gone before the first press.
    engine().destroy(*engine().find("firebasecall"));
    stepFrames(1, kDt);
    use(0);
    // The reward code is set even though the request is held back, so the code alone does not show
    // that a video was asked for.
    EXPECT_EQ(rewards::Data_GF::AdType(), 14);
    EXPECT_EQ(ads->requestCount(), 0);
    use(3);
    EXPECT_EQ(rewards::Data_GF::AdType(), 17);
    EXPECT_EQ(ads->requestCount(), 1) << "a negative count is empty too";
    // Rewrites the label from the stored count; -2 reads as "AD", the same as zero.
    attack->UpdateAbilityCount(3);
    EXPECT_EQ(count(3), "AD");
}

TEST_F(AbilitiesTest, EachKindOfDamageVolumeHitsAndMarksItsOwnWay) {
    using Kind = void (*)(level::AutoAttackTrigger&);
    struct Case {
        const char* name;
        Kind kind;
        // Both bounds are inclusive here. Volumes are given 30 and 32, so fire and rock take 30 or
        // 31, while snow and venom ignore that range and take 150 or 151.
        float lo, hi;
        const char* look; // the status look shown, or none
        bool keepsCollider;
        bool fadesFire; // leaving fades the fire look out
    };
    const Case cases[] = {
        {"fire", [](level::AutoAttackTrigger& t) { t.IsFireAttack = true; }, 30, 31, "Fire", true, true},
        {"rock", [](level::AutoAttackTrigger& t) { t.isFireRockAttack = true; }, 30, 31, nullptr, true, true},
        {"snow", [](level::AutoAttackTrigger& t) { t.isSnowAttack = true; }, 150, 151, "Snow", false, false},
        {"venom", [](level::AutoAttackTrigger& t) { t.isVenomAttack = true; }, 150, 151, "Venom", true, true},
    };
    float x = 20.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Victims stand at x = 40, 60, 80 and 100, far enough apart that a volume of radius 2
        // reaches just its own.
        x += 20.0f;
        auto enemy = prey(c.name, {x, 0.0f, 0.0f}, "Enemy", 1000.0f);
        std::map<std::string, engine::Ref<GameObject>> looks;
        // All three looks exist for each enemy, so a volume that lights the wrong one is noticed.
        for (const char* l : {"Fire", "Snow", "Venom"}) {
            auto& o = object(std::string(c.name) + l, enemy.root, false);
            o.addComponent<engine::MeshParticleEffect>();
            looks[l] = o;
        }
        enemy.show->FireEffect = looks["Fire"];
        enemy.show->SnowEffect = looks["Snow"];
        enemy.show->VenomEffect = looks["Venom"];
        // Created inactive and switched on once its range and kind are set, so that the enemy
        // already standing inside is hit by a fully configured volume.
        auto& volumeObject = object(std::string(c.name) + "Volume", nullptr, false);
        volumeObject.transform().setPosition({x, 0.0f, 0.0f});
        auto& zone = volumeObject.addComponent<engine::SphereCollider>();
        zone.setRadius(2.0f);
        zone.setTrigger(true);
        auto& volume = volumeObject.addComponent<level::AutoAttackTrigger>();
        volume.minDamage = 30;
        volume.maxDamage = 32;
        c.kind(volume);
        volumeObject.setActive(true);

        ASSERT_TRUE(runUntil([&] { return enemy.ai->currentHealth() < 1000.0f; }, 1.0));
        const float lost = 1000.0f - enemy.ai->currentHealth();
        EXPECT_GE(lost, c.lo);
        EXPECT_LE(lost, c.hi);
        EXPECT_EQ(attack->transformNew.get(), &enemy.root->transform()) << "a bite victim of the player's";
        // The null test comes first because comparing a string with a null pointer is undefined;
        // for rock it makes the expected state false for every look.
        for (const auto& [name, look] : looks) EXPECT_EQ(look->activeSelf(), c.look && name == c.look) << name;
        stepFrames(1, kDt);
        EXPECT_EQ(volumeObject.getComponent<engine::Collider>() != nullptr, c.keepsCollider);

        // Snow and venom looks put the fire look out themselves; light it again to see what leaving does.
        auto& fire = *looks["Fire"]->getComponent<engine::MeshParticleEffect>();
        fire.setAlpha(1.0f);
        // Ten units away is well outside the radius of 2, so the enemy leaves the volume. Fire,
        // rock and venom then fade the look to zero; the snow volume, its collider gone by now,
        // leaves it at 1.
        enemy.root->transform().setPosition({x, 0.0f, 10.0f});
        run(0.1);
        EXPECT_EQ(fire.alpha() == 0.0f, c.fadesFire);
    }
}

} // namespace
} // namespace attack_test
