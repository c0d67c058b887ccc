// Enemy animals: marking for the pounce, the status looks, the death routine and what it counts, the hits
// on the player's animal and its death, action zones and the ragdoll switch.
#include "level_manager_fixture.h"

#include "engine/effects.h"
#include "engine/input.h"
#include "engine/render_model.h"
#include "level/ai_show_for_attack.h"
#include "platform/npc/enemy_ai.h"

#include <string>

namespace {

using level::AIShowForAttack;
using platform::npc::EnemyAi;

// The animal at the origin looking along +z with its view check; enemies on layer 8, walls on layer 9; a
// camera behind the animal looking the same way.
class MarkingTest : public testing_support::LevelSceneTest {
protected:
    static constexpr int kTargets = 8;
    static constexpr int kWalls = 9;

    MarkingTest() {
        manager = &place<level::LevelManger>("LevelManger");
        place<level::FieldOfView>("Player", [&](level::FieldOfView& v) {
            v.targetMask = engine::layerBit(kTargets);
            v.obstacleMask = engine::layerBit(kWalls);
        });
        camera = &object("MainCamera").addComponent<engine::Camera>();
        camera->transform().setPosition({0.0f, 2.0f, -4.0f});
    }

    AIShowForAttack& enemy(const std::string& name, const engine::Vec3& at) {
        auto& root = object(name, nullptr, false);
        root.setLayer(kTargets);
        root.transform().setPosition(at);
        auto& ai = root.addComponent<EnemyAi>();
        ai.targetTag.clear();
        ai.wanderRadius = 0.0f;
        auto& show = root.addComponent<AIShowForAttack>();
        show.hudShow = object(name + "Marker", &root, false);
        show.renderer = root.addComponent<engine::SkinnedMeshRenderer>();
        root.setActive(true);
        return show;
    }

    void wall(const engine::Vec3& at, const engine::Vec3& size) {
        auto& o = object("Wall");
        o.setLayer(kWalls);
        o.transform().setPosition(at);
        o.addComponent<engine::BoxCollider>().setSize(size);
    }

    void press() {
        engine().service<engine::Input>().pressButton(AIShowForAttack::kMarkButton);
        stepFrames(1);
    }

    level::LevelManger* manager = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(MarkingTest, MarkerShowsOnlyForEnemiesInViewAndOnScreenForTwentySeconds) {
    auto& seen = enemy("Seen", {0.0f, 0.0f, 10.0f});
    auto& walled = enemy("Walled", {-6.0f, 0.0f, 10.0f});
    wall({-3.0f, 0.0f, 5.0f}, {2.0f, 4.0f, 0.5f});
    // In the animal's view cone but outside the camera's narrow lens.
    auto& offScreen = enemy("OffScreen", {8.0f, 0.0f, 8.0f});
    camera->setFieldOfView(20.0f);
    stepSeconds(0.3); // the first sight check runs 0.2 s after start
    ASSERT_TRUE(manager->CheckTarget(seen.gameObject()));
    ASSERT_FALSE(manager->CheckTarget(walled.gameObject()));
    ASSERT_TRUE(manager->CheckTarget(offScreen.gameObject()));
    ASSERT_FALSE(offScreen.renderer->isVisible());

    stepSeconds(1.0);
    EXPECT_FALSE(seen.hudShow->activeSelf()) << "nothing shows without the button";
    press();
    EXPECT_TRUE(seen.hudShow->activeSelf());
    EXPECT_FALSE(walled.hudShow->activeSelf()) << "behind a wall";
    EXPECT_FALSE(offScreen.hudShow->activeSelf()) << "in view but off screen";

    stepSeconds(19.9);
    EXPECT_TRUE(seen.hudShow->activeSelf());
    stepSeconds(0.2);
    EXPECT_FALSE(seen.hudShow->activeSelf()) << "hidden 20 s after the press";
}

TEST_F(MarkingTest, NoMarkerForAnEnemyThatCannotBeMarkedOrIsDead) {
    auto& unmarkable = enemy("Unmarkable", {-1.0f, 0.0f, 10.0f});
    unmarkable.ShowForElecticAttack = false;
    auto& dead = enemy("Dead", {1.0f, 0.0f, 10.0f});
    stepSeconds(0.3);
    dead.AI->damage(1000.0f, true);
    ASSERT_TRUE(manager->CheckTarget(unmarkable.gameObject()));
    press();
    EXPECT_FALSE(unmarkable.hudShow->activeSelf());
    EXPECT_FALSE(dead.hudShow->activeSelf());
}

TEST_F(MarkingTest, ALaterPressRestartsTheMarkersTwentySeconds) {
    auto& seen = enemy("Seen", {0.0f, 0.0f, 10.0f});
    stepSeconds(0.3);
    press();
    stepSeconds(15.0);
    press();
    stepSeconds(15.0);
    EXPECT_TRUE(seen.hudShow->activeSelf());
    stepSeconds(5.1);
    EXPECT_FALSE(seen.hudShow->activeSelf());
}

class LooksTest : public testing_support::LevelSceneTest {
protected:
    engine::MeshParticleEffect& look(const std::string& name, engine::GameObject& parent) {
        auto& o = object(name, &parent, false);
        return object(name + "Particles", &o).addComponent<engine::MeshParticleEffect>();
    }
};

TEST_F(LooksTest, EachLookWrapsTheBodyAndTheLaterOnesHideTheEarlierByAlpha) {
    auto& root = object("Wolf");
    auto& show = root.addComponent<AIShowForAttack>();
    auto& body = root.addComponent<engine::SkinnedMeshRenderer>();
    show.renderer = body;
    auto& fire = look("FireEffect", root);
    auto& snow = look("SnowEffect", root);
    auto& venom = look("VenomEffect", root);
    show.FireEffect = fire.gameObject().transform().parent()->gameObject();
    show.SnowEffect = snow.gameObject().transform().parent()->gameObject();
    show.VenomEffect = venom.gameObject().transform().parent()->gameObject();

    show.UpdateFireEffect();
    EXPECT_TRUE(show.FireEffect->activeSelf());
    EXPECT_EQ(fire.boundRenderer(), &body);
    EXPECT_TRUE(fire.isPlaying());
    EXPECT_FLOAT_EQ(fire.alpha(), 1.0f);

    show.UpdateSnowEffect();
    EXPECT_EQ(snow.boundRenderer(), &body);
    EXPECT_FLOAT_EQ(fire.alpha(), 0.0f);
    EXPECT_FLOAT_EQ(snow.alpha(), 1.0f);

    show.UpdateVenomEffect();
    EXPECT_FLOAT_EQ(fire.alpha(), 0.0f);
    EXPECT_FLOAT_EQ(snow.alpha(), 0.0f);
    EXPECT_FLOAT_EQ(venom.alpha(), 1.0f);

    const engine::Value alpha[] = {0.4f};
    engine().operations().callOn(show, "SetSnowEffectAlpha", alpha);
    EXPECT_FLOAT_EQ(snow.alpha(), 0.4f);
}

TEST_F(LooksTest, MissingLooksAreSkipped) {
    auto& root = object("Rabbit");
    auto& show = root.addComponent<AIShowForAttack>();
    EXPECT_NO_THROW({
        show.UpdateFireEffect();
        show.UpdateSnowEffect();
        show.UpdateVenomEffect();
        show.SetFireEffectAlpha(0.5f);
        show.DeleteMaterial();
    });
}

TEST_F(LooksTest, MaterialsAndColourAlpha) {
    auto& root = object("Wolf");
    auto& show = root.addComponent<AIShowForAttack>();
    auto& body = root.addComponent<engine::SkinnedMeshRenderer>();
    show.renderer = body;
    auto skin = std::make_shared<engine::Material>("skin");
    auto burn = std::make_shared<engine::Material>("burn");
    body.setSharedMaterials({skin, burn});
    show.DeleteMaterial();
    ASSERT_EQ(body.sharedMaterials().size(), 1u);
    EXPECT_EQ(body.sharedMaterials()[0], burn);

    engine::Material m;
    m.setColor("_TintColor", {0.2f, 0.3f, 0.4f, 1.0f});
    AIShowForAttack::UpdateAlphaByPropertyName(m, "_TintColor", 0.25f);
    EXPECT_EQ(m.getColor("_TintColor"), (engine::Color{0.2f, 0.3f, 0.4f, 0.25f}));
    AIShowForAttack::UpdateAlphaByPropertyName(m, "_Missing", 0.25f);
    EXPECT_FALSE(m.hasColor("_Missing")) << "a property the material lacks is not added";
}

TEST_F(LooksTest, DisaperAfterDeadDestroysTheEnemyLater) {
    auto& root = object("Wolf");
    auto& show = root.addComponent<AIShowForAttack>();
    engine::Ref<engine::GameObject> ref(root);
    show.DisaperAfterDead(2.0f);
    stepSeconds(1.9);
    EXPECT_TRUE(ref);
    stepSeconds(0.2);
    EXPECT_FALSE(ref);
}

} // namespace
