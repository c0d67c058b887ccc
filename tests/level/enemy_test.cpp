// Enemy animals: marking for the pounce, the status looks, the death routine and what it counts, the hits
// on the player's animal and its death, action zones and the ragdoll switch.
#include "level_manager_fixture.h"
#include "objectives_fixture.h"

#include "engine/effects.h"
#include "engine/input.h"
#include "engine/render_model.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/physics.h"
#include "level/ai_show_for_attack.h"
#include "level/animal_action_zone.h"
#include "level/enemy_animal_ai.h"
#include "level/player_animal.h"
#include "level/ragdoll.h"
#include "platform/npc/enemy_ai.h"
#include "platform/props/markers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using level::AIShowForAttack;
using level::AnimalActionZone;
using level::EnemyAnimalAi;
using level::ObjectiveTypes;
using level::PlayerAnimal;
using platform::npc::EnemyAi;

// The animal at the origin looking along +z with its view check; enemies on layer 8, walls on layer 9; a
// camera behind the animal looking the same way.
class MarkingTest : public testing_support::LevelSceneTest {
protected:
    static constexpr int kTargets = 8;
    static constexpr int kWalls = 9;

    // The manager goes in before the view check, and the camera stands 4 units behind the animal
    // and 2 above it. Marking depends on two separate tests, the animal's sight and the camera's
    // picture, so the two viewpoints are set up apart and a test can fail one without the other.
    MarkingTest() {
        manager = &place<level::LevelManger>("LevelManger");
        place<level::FieldOfView>("Player", [&](level::FieldOfView& v) {
            v.targetMask = engine::layerBit(kTargets);
            v.obstacleMask = engine::layerBit(kWalls);
        });
        camera = &object("MainCamera").addComponent<engine::Camera>();
        camera->transform().setPosition({0.0f, 2.0f, -4.0f});
    }

    // Builds the enemy inactive, so its fields and marker are in place before its components wake.
    // The empty target tag and zero wander radius keep it from chasing or strolling off the spot
    // the test chose. The marker starts hidden as a child of the enemy. The template parameter
    // lets a test swap the plain AI for EnemyAnimalAi, which brings its own death routine.
    template <class Ai = EnemyAi>
    AIShowForAttack& enemy(const std::string& name, const engine::Vec3& at) {
        auto& root = object(name, nullptr, false);
        root.setLayer(kTargets);
        root.transform().setPosition(at);
        auto& ai = root.addComponent<Ai>();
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

    // The frame step belongs to the press: the button is read during a frame, so a check made
    // straight after pressButton would still see the old marker state.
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
    // The sight line from the origin to Walled at (-6, 0, 10) passes through (-3, 0, 5), the
    // centre of this wall. The wall covers x from -4 to -2, so the line to Seen along x = 0 stays
    // clear.
    wall({-3.0f, 0.0f, 5.0f}, {2.0f, 4.0f, 0.5f});
    // In the animal's view cone but outside the camera's narrow lens.
    auto& offScreen = enemy("OffScreen", {8.0f, 0.0f, 8.0f});
    // From the camera at z = -4, OffScreen is 12 ahead and 8 to the side, about 34 degrees off the
    // lens axis. Seen is 14 ahead and 2 below, about 8 degrees off, so a 20 degree lens keeps Seen
    // and drops OffScreen. Moving the camera or an enemy means working these angles out again.
    camera->setFieldOfView(20.0f);
    stepSeconds(0.3); // the first sight check runs 0.2 s after start
    // These four checks establish the premise: one enemy passes both tests, one fails sight, one
    // fails the screen. Without them a hidden marker further down could have the wrong cause.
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

    // One frame has already passed in press(), so this lands just short of 20 s and the next step
    // just beyond it. The margins leave room for the frame length.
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
    // Killed before the press, so this covers a body that was never marked. Losing a marker that
    // is already showing is the next test's case.
    dead.AI->damage(1000.0f, true);
    // Shows that the unmarkable enemy is in sight, which leaves the cleared flag as the reason its
    // marker stays hidden.
    ASSERT_TRUE(manager->CheckTarget(unmarkable.gameObject()));
    press();
    EXPECT_FALSE(unmarkable.hudShow->activeSelf());
    EXPECT_FALSE(dead.hudShow->activeSelf());
}

TEST_F(MarkingTest, AMarkedEnemyThatDiesLosesItsMarkerAtOnce) {
    // Uses EnemyAnimalAi instead of the helper's default, so the marker is checked against the
    // animal's own death routine.
    auto& prey = enemy<EnemyAnimalAi>("Prey", {0.0f, 0.0f, 10.0f});
    stepSeconds(0.3);
    press();
    ASSERT_TRUE(prey.hudShow->activeSelf());
    prey.AI->damage(1000.0f, true);
    // A single frame is allowed for the marker to go, far less than the 20 s it would otherwise
    // have left.
    stepFrames(1);
    EXPECT_FALSE(prey.hudShow->activeSelf()) << "no pounce on a body";
}

TEST_F(MarkingTest, ALaterPressRestartsTheMarkersTwentySeconds) {
    auto& seen = enemy("Seen", {0.0f, 0.0f, 10.0f});
    stepSeconds(0.3);
    press();
    // The second press comes while the first marker is still up. At 30 s the first press would
    // have run out 10 s earlier, so a marker still showing proves the restart; it then goes 20.1 s
    // after the second press.
    stepSeconds(15.0);
    press();
    stepSeconds(15.0);
    EXPECT_TRUE(seen.hudShow->activeSelf());
    stepSeconds(5.1);
    EXPECT_FALSE(seen.hudShow->activeSelf());
}

class LooksTest : public testing_support::LevelSceneTest {
protected:
    // Makes two levels: an inactive holder under the body and the particle effect on a child of
    // that holder. The effect is returned, so a test reaches the holder through the effect's
    // parent.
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
    // The look fields take the holder, not the particle object, so the update methods have to
    // switch the holder on and find the effect beneath it.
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
    // An earlier look is faded out through its alpha and its holder is not checked for being
    // switched off. Code that asks which look is visible should therefore read the alpha and not
    // activeSelf.
    EXPECT_FLOAT_EQ(fire.alpha(), 0.0f);
    EXPECT_FLOAT_EQ(snow.alpha(), 1.0f);

    show.UpdateVenomEffect();
    EXPECT_FLOAT_EQ(fire.alpha(), 0.0f);
    EXPECT_FLOAT_EQ(snow.alpha(), 0.0f);
    EXPECT_FLOAT_EQ(venom.alpha(), 1.0f);

    const engine::Value alpha[] = {0.4f};
    // Goes through the operation table by component, name and argument list instead of a direct
    // C++ call, so it also checks that the method is registered under this exact name. Renaming
    // the method alone would not be enough.
    engine().operations().callOn(show, "SetSnowEffectAlpha", alpha);
    EXPECT_FLOAT_EQ(snow.alpha(), 0.4f);
}

TEST_F(LooksTest, MissingLooksAreSkipped) {
    auto& root = object("Rabbit");
    // Neither a renderer nor a look is assigned, so each call below meets empty references, and
    // DeleteMaterial has no material list to work on.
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
    // With two materials the first is dropped and the second moves to index 0, so the order of the
    // list decides which one survives.
    show.DeleteMaterial();
    ASSERT_EQ(body.sharedMaterials().size(), 1u);
    EXPECT_EQ(body.sharedMaterials()[0], burn);

    engine::Material m;
    m.setColor("_TintColor", {0.2f, 0.3f, 0.4f, 1.0f});
    // Only the fourth component may change: {0.2, 0.3, 0.4, 1.0} becomes {0.2, 0.3, 0.4, 0.25}.
    // The differing colour values would expose a call that overwrote the tint.
    AIShowForAttack::UpdateAlphaByPropertyName(m, "_TintColor", 0.25f);
    EXPECT_EQ(m.getColor("_TintColor"), (engine::Color{0.2f, 0.3f, 0.4f, 0.25f}));
    AIShowForAttack::UpdateAlphaByPropertyName(m, "_Missing", 0.25f);
    EXPECT_FALSE(m.hasColor("_Missing")) << "a property the material lacks is not added";
}

TEST_F(LooksTest, DisaperAfterDeadDestroysTheEnemyLater) {
    auto& root = object("Wolf");
    auto& show = root.addComponent<AIShowForAttack>();
    // The Ref turns false once the object is destroyed. The plain references root and show must
    // not be used after that point.
    engine::Ref<engine::GameObject> ref(root);
    show.DisaperAfterDead(2.0f);
    stepSeconds(1.9);
    EXPECT_TRUE(ref);
    stepSeconds(0.2);
    EXPECT_FALSE(ref);
}

// The player's animal, remembering where the hits it took landed.
class RecordingAnimal : public PlayerAnimal {
public:
    std::vector<engine::Vec3> hitsFrom;

protected:
    // Records the position and then hands the hit on to the base class, so the animal's normal
    // reaction to damage still takes place.
    void onDamaged(float damage, const engine::Vec3& from) override {
        hitsFrom.push_back(from);
        PlayerAnimal::onDamaged(damage, from);
    }
};

// Level 2 with a kill objective of two wolves (the first one a game enemy), played from the closed
// statement on; the player's animal away from them.
class EnemyDeathTest : public testing_support::ObjectivesTest {
protected:
    // Runs configure inside the level setup, before play starts, so components and flags added
    // there are present when the wolf wakes. It also runs after the defaults are set, which lets a
    // test override them, for instance by giving the wolf a target tag again. The show member is
    // assigned only when withShow is true and otherwise keeps its former value.
    void build(const std::function<void(EnemyAnimalAi&, AIShowForAttack*)>& configure = {}, bool withShow = true) {
        buildLevel(2, 0, [&](level::LevelIntro& i) {
            i.All = {objective(ObjectiveTypes::Kill, "wolf", 2)};
            auto& o = *i.All[0].AsociatedObjects[0].AObject;
            o.transform().setPosition({30.0f, 0.0f, 30.0f});
            // A tag that the death routine does not use, so its later change to "Untagged" can be
            // seen and timed.
            o.setTag("Untouched");
            wolf = &o.addComponent<EnemyAnimalAi>();
            wolf->targetTag.clear();
            wolf->wanderRadius = 0.0f;
            if (withShow) show = &o.addComponent<AIShowForAttack>();
            if (configure) configure(*wolf, show);
        });
        startPlay();
        stepFrames(1);
        // The raw wolf pointer dangles once the body or its AI is removed. Checks made after a
        // death go through wolfRef, which can tell that the object has gone.
        wolfRef = wolf->gameObject();
    }

    // The killing blow, then frames until `seconds` after it.
    void killAndWait(double seconds) {
        // The damage is far above the wolf's life, so one call kills, and the time passed to
        // stepSeconds counts from this blow.
        wolf->damage(1000.0f, true);
        stepSeconds(seconds);
    }

    int praiseShowing() const {
        return static_cast<int>(std::count_if(hud->PerfactAttacksound.begin(), hud->PerfactAttacksound.end(),
                                              [](const auto& e) { return e->activeSelf(); }));
    }

    EnemyAnimalAi* wolf = nullptr;
    AIShowForAttack* show = nullptr;
    engine::Ref<engine::GameObject> wolfRef;
};

TEST_F(EnemyDeathTest, TheStepsOfTheDeathRoutineRunAtTheirTimes) {
    engine::Rigidbody* body = nullptr;
    engine::CapsuleCollider* leg = nullptr;
    engine::Animator* anim = nullptr;
    engine::AudioSource* voice = nullptr;
    build([&](EnemyAnimalAi& ai, AIShowForAttack*) {
        auto& o = ai.gameObject();
        body = &o.addComponent<engine::Rigidbody>();
        // The body starts kinematic and the leg collider disabled, the opposite of what the death
        // routine leaves behind. Both changes at half a second are then real changes and not
        // starting values.
        body->setKinematic(true);
        auto& legObject = object("Leg", &o);
        leg = &legObject.addComponent<engine::CapsuleCollider>();
        leg->setEnabled(false);
        anim = &o.addComponent<engine::Animator>();
        voice = &o.addComponent<engine::AudioSource>();
        object("MapIcon", &o).addComponent<platform::props::MinimapMarker>();
    });
    ASSERT_EQ(platform::props::MinimapMarker::shownMarkers(engine()).size(), 1u);

    // The steps below add up from this blow: one frame, 0.5 s, 1.5 s, 4.4 s, 4.6 s, 7.95 s and
    // 8.05 s. Changing one step shifts all the later checks.
    wolf->damage(1000.0f, true);
    stepFrames(1);
    EXPECT_FALSE(wolf->enabled()) << "the AI is off at once";
    EXPECT_TRUE(platform::props::MinimapMarker::shownMarkers(engine()).empty()) << "map marker removed";
    EXPECT_EQ(praiseShowing(), 1) << "one praise effect flashes";
    EXPECT_EQ(wolfRef->tag(), "Untouched");

    stepSeconds(0.5);
    EXPECT_EQ(wolfRef->tag(), "Untagged");
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(leg->enabled());
    EXPECT_EQ(praiseShowing(), 1);
    stepSeconds(1.0);
    EXPECT_EQ(praiseShowing(), 0) << "hidden 1.5 s after the kill";

    stepSeconds(2.9); // 4.4 s
    // The animator and the voice are still on at 4.4 s and off at 4.6 s, so they stop together at
    // about four and a half seconds, well before the body disappears.
    EXPECT_TRUE(anim->enabled() && voice->enabled());
    stepSeconds(0.2);
    EXPECT_FALSE(anim->enabled());
    EXPECT_FALSE(voice->enabled());

    stepSeconds(3.35); // 7.95 s: the body goes 3 s after the fifth second
    EXPECT_TRUE(wolfRef);
    stepSeconds(0.1);
    EXPECT_FALSE(wolfRef);
}

TEST_F(EnemyDeathTest, AKillCountsOnlyWhereAndWhenItShould) {
    // Each row gives the mode, the kind of enemy and the expected result. A level kill takes one
    // enemy off the two in the objective and pays no points; a free-mode kill pays 100 and leaves
    // the objective alone. Rabbits and enemies without AIShowForAttack do neither.
    struct Case {
        const char* name;
        std::string mode;
        bool rabbit;
        bool withShow;
        int enemiesLeft; // of the two after the kill's count
        int points;
    };
    const Case cases[] = {
        {"a level kill", "challange", false, true, 1, 0},
        {"a rabbit in a level", "challange", true, true, 2, 0},
        {"a free-mode kill", "free", false, true, 2, 100},
        {"a rabbit in free mode", "free", true, true, 2, 0},
        {"an enemy without AIShowForAttack", "challange", false, false, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reboot();
        // The build leaves show untouched when withShow is false, so the last row would otherwise
        // keep a pointer into the level that reboot() has just torn down.
        show = nullptr;
        build([&](EnemyAnimalAi&, AIShowForAttack* s) { if (s) s->isRabbit = c.rabbit; }, c.withShow);
        // The mode is read when the kill counts; free mode's world is not needed for it.
        profile::PrefsManager::SetGameMode(c.mode);
        // Read after the reboot and before the kill, so the check compares a difference and does
        // not depend on how many coins the profile starts with.
        const int coins = profile::PrefsManager::GetCoinsValue();

        // The count falls between 2.4 s and 2.6 s after the blow, so these two checks enclose it.
        killAndWait(2.4);
        EXPECT_EQ(tracker->Enemies, 2) << "not at the blow";
        EXPECT_EQ(hud->pointsCounterChecking, 0);
        stepSeconds(0.2);
        EXPECT_EQ(tracker->Enemies, c.enemiesLeft);
        EXPECT_EQ(hud->pointsCounterChecking, c.points);
        EXPECT_EQ(profile::PrefsManager::GetCoinsValue(), coins + c.points) << "free-mode points pay coins";
        // Brings the total to 8.6 s, past the removal of the body at about 8 s, so a second count
        // made during removal would show up here.
        stepSeconds(6.0);
        EXPECT_FALSE(wolfRef) << "the body goes";
        EXPECT_EQ(tracker->Enemies, c.enemiesLeft) << "counted once";
    }
}

TEST_F(EnemyDeathTest, ADeathReplacementTakesTheBodysPlaceAndCountsNothing) {
    engine::GameObject* replacement = nullptr;
    build([&](EnemyAnimalAi& ai, AIShowForAttack* s) {
        s->deathReplacement = true;
        // The replacement starts as an inactive child of the wolf. Destroying a parent destroys
        // its children too, so the routine has to detach the replacement before it removes the
        // body.
        replacement = &object("Carcass", &ai.gameObject(), false);
        s->DeathReplacementObject = *replacement;
        ai.gameObject().transform().setEulerAngles({0.0f, 90.0f, 0.0f});
    });
    engine::Ref<engine::GameObject> carcass(*replacement);
    // Position is copied before the kill because the wolf no longer exists when the comparison is
    // made. The 90 degree turn set above serves the same purpose for rotation: an unrotated
    // replacement would fail.
    const engine::Vec3 at = wolf->transform().position();
    killAndWait(0.45);
    EXPECT_FALSE(carcass->activeSelf());
    stepSeconds(0.1);
    EXPECT_FALSE(wolfRef) << "the body is swapped at 0.5 s";
    ASSERT_TRUE(carcass) << "the replacement outlives the body it sat under";
    EXPECT_TRUE(carcass->activeInHierarchy());
    EXPECT_EQ(carcass->transform().position(), at);
    EXPECT_NEAR(carcass->transform().eulerAngles().y, 90.0f, 1e-3f);
    // Runs to about 3.55 s, past the 2.5 s or so at which a normal kill is counted, so the
    // unchanged total is not simply too early a reading.
    stepSeconds(3.0);
    EXPECT_EQ(tracker->Enemies, 2) << "a replaced enemy is not counted";
}

TEST_F(EnemyDeathTest, AnEatAtEndBodyBecomesAnEatingSpotWhereTheEatInputStartsTheBar) {
    build([&](EnemyAnimalAi& ai, AIShowForAttack* s) {
        s->isEatAtEnd = true;
        ai.boxSize = {1.0f, 1.2f, 2.0f};
        ai.gameObject().addComponent<engine::Rigidbody>().setKinematic(true);
        auto& zone = ai.gameObject().addComponent<AnimalActionZone>();
        zone.id = AnimalActionZone::kEat;
        // The zone starts disabled, and enabling it is the last stage of this death: still off at
        // 4.9 s, on after the fifth second.
        zone.setEnabled(false);
    });
    wolf->transform().setEulerAngles({0.0f, 0.0f, 80.0f}); // fallen on its side
    auto* zone = wolfRef->getComponent<AnimalActionZone>();

    killAndWait(4.9);
    EXPECT_FALSE(zone->enabled());
    stepSeconds(0.2);
    // Reaches 10.1 s after the blow, well past the 8 s at which a body without this flag is gone.
    stepSeconds(5.0);
    ASSERT_TRUE(wolfRef) << "the body stays";
    EXPECT_EQ(wolfRef->getComponent<EnemyAi>(), nullptr) << "its AI is removed";
    EXPECT_TRUE(zone->enabled());
    EXPECT_EQ(wolfRef->layer(), EnemyAnimalAi::kEatingSpotLayer);
    EXPECT_NEAR(glm::length(glm::eulerAngles(wolfRef->transform().rotation())), 0.0f, 1e-4f) << "upright";
    // The death routine makes the body non-kinematic at half a second so that it can fall. Finding
    // it kinematic here means the change to an eating spot has frozen it again.
    EXPECT_TRUE(wolfRef->getComponent<engine::Rigidbody>()->isKinematic()) << "the spot does not slide away";
    const auto boxes = wolfRef->getComponents<engine::BoxCollider>();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(boxes[0]->isTrigger());
    EXPECT_TRUE(boxes[0]->enabled());
    EXPECT_TRUE(boxes[1]->isTrigger());
    EXPECT_EQ(boxes[1]->center(), boxes[0]->center());
    // The trigger shares the solid box's centre and keeps the AI's width and length, but is 3.5
    // times as tall: 1.2 becomes 4.2. The animal can then be detected around the body while the
    // solid box still blocks it.
    EXPECT_EQ(boxes[1]->size(), (engine::Vec3{1.0f, 1.2f * 3.5f, 2.0f}));

    // The player's animal walks up: the eat button shows; its eat input there plays action 2 and starts the
    // eating bar.
    auto& lion = object("Lion", nullptr, false);
    lion.setTag("Player");
    // Starts 4 units from the body, outside the zone, so the button can be seen to appear when the
    // animal moves to 1.5 units away.
    lion.transform().setPosition({30.0f, 0.0f, 34.0f});
    lion.addComponent<engine::BoxCollider>().setCenter({0.0f, 0.5f, 0.0f});
    auto& animal = lion.addComponent<PlayerAnimal>();
    lion.setActive(true);
    stepSeconds(0.1);
    EXPECT_FALSE(hud->EatButton->activeSelf());
    lion.transform().setPosition({30.0f, 0.0f, 31.5f});
    stepSeconds(0.1);
    ASSERT_TRUE(zone->contains(animal));
    EXPECT_TRUE(hud->EatButton->activeSelf());

    ASSERT_TRUE(animal.setAction(AnimalActionZone::kEat)); // what the eat input does
    hud->StartEating();
    EXPECT_TRUE(hud->isStartEating);
    // The bar's image is taken from the first child of the eat button, so the order of that
    // button's children matters.
    EXPECT_EQ(hud->EatFillImage.get(), hud->EatButton->transform().child(0).gameObject().getComponent<engine::Image>());

    lion.transform().setPosition({30.0f, 0.0f, 40.0f});
    stepSeconds(0.1);
    EXPECT_FALSE(hud->EatButton->activeSelf()) << "leaving the body takes the button away";
}

TEST_F(EnemyDeathTest, AnEnemyWithoutAIShowForAttackStaysOnlyWhenItHasAZone) {
    build([&](EnemyAnimalAi& ai, AIShowForAttack*) {
        auto& zone = ai.gameObject().addComponent<AnimalActionZone>();
        zone.id = AnimalActionZone::kEat;
        zone.setEnabled(false);
    }, false);
    // Nine seconds is past the normal removal at about 8 s. Together with the last row of the kill
    // table this shows that the zone is what keeps such a body, and that the kill is not counted
    // either way.
    killAndWait(9.0);
    ASSERT_TRUE(wolfRef);
    EXPECT_TRUE(wolfRef->getComponent<AnimalActionZone>()->enabled());
    EXPECT_EQ(tracker->Enemies, 2);
}

// The player's animal with the HUD, on its own away from the level's objects.
class PlayerDamageTest : public EnemyDeathTest {
protected:
    // Creates the animal 3 units from the wolf by default, inactive until its life and blood
    // effect are set. The blood object is also kept in the fixture so that a test can check
    // whether it was shown.
    RecordingAnimal& lion(float life, const engine::Vec3& at = {30.0f, 0.0f, 33.0f}) {
        auto& o = object("Lion", nullptr, false);
        o.setTag("Player");
        o.transform().setPosition(at);
        o.addComponent<engine::BoxCollider>();
        auto& a = o.addComponent<RecordingAnimal>();
        a.life = life;
        a.bloodEffect = blood = &object("bloodEffect", nullptr, false);
        blood->addComponent<engine::ParticleSystem>();
        o.setActive(true);
        return a;
    }

    engine::GameObject* blood = nullptr;
};

TEST_F(PlayerDamageTest, AWolfBiteKillsTheAnimalAtTwentyLifeAndTheLevelFailsThreeSecondsLater) {
    engine::GameObject* jaw = nullptr;
    build([&](EnemyAnimalAi& ai, AIShowForAttack* s) {
        // The build cleared this tag before calling configure, so setting it here is what makes
        // the wolf hunt the animal.
        ai.targetTag = "Player";
        ai.attackDamage = 20.0f;
        jaw = &object("Jaw", &ai.gameObject());
        jaw->transform().setLocalPosition({0.0f, 0.8f, 1.0f});
        s->ContactPoint = jaw->transform();
    });
    auto& animal = lion(20.0f);
    double diedAt = -1.0;
    animal.died.add([&](platform::locomotion::AnimalController&) { diedAt = engine().time().time(); });
    // Steps frame by frame so the time of death is known closely, which the three second wait
    // below needs. The limit of 600 frames turns a wolf that never bites into a failed check and
    // not an endless loop.
    for (int i = 0; i < 600 && diedAt < 0.0; ++i) stepFrames(1);
    ASSERT_GE(diedAt, 0.0) << "the wolf closes in and bites";
    ASSERT_EQ(animal.hitsFrom.size(), 1u);
    EXPECT_EQ(animal.hitsFrom[0], jaw->transform().position()) << "the bite lands at the contact point";
    EXPECT_TRUE(animal.isDead());
    EXPECT_FLOAT_EQ(hud->healthBar->fillAmount(), 0.0f);

    // The fail menu is still closed at 2.9 s and open at 3.1 s after the death. Opening it also
    // stops game time.
    stepSeconds(2.9);
    EXPECT_FALSE(hud->levelFailMenu->activeSelf());
    stepSeconds(0.2);
    EXPECT_TRUE(hud->levelFailMenu->activeSelf());
    EXPECT_EQ(hud->LevelfailSetment->text, "Beware Of Other Animals");
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
}

TEST_F(PlayerDamageTest, FullLifeLastsFourHitsOfTwentyAndBloodShowsInTheSnowSetOnly) {
    struct Case {
        int levelMode;
        float defense;
        int hitsToDie;
        bool blood;
    };
    // Defence is subtracted from the hit. Without it 20 of 100 life goes each time, so the fifth
    // hit brings life to zero and kills. With defence 5 a hit costs 15: six hits leave 10 and the
    // seventh kills. The second row differs from the first only in level mode, which leaves the
    // hits alone and turns the blood on.
    const Case cases[] = {{0, 0.0f, 5, false}, {1, 0.0f, 5, true}, {0, 5.0f, 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level mode " + std::to_string(c.levelMode) + ", defense " + std::to_string(c.defense));
        reboot();
        build();
        profile::PrefsManager::SetLevelMode(c.levelMode);
        auto& animal = lion(100.0f);
        animal.defense = c.defense;
        int hits = 0;
        // The cap of ten ends the loop if damage stops landing, and the hit count then fails the
        // check.
        while (!animal.isDead() && hits < 10) {
            animal.receiveDamage(20.0f, wolf->transform().position());
            animal.receiveDamage(20.0f, wolf->transform().position()); // inside the damage delay: ignored
            ++hits;
            // The bar is life over a full 100. Clamping covers the last hit, where damage can
            // exceed the life left, as when 15 meets 10.
            EXPECT_FLOAT_EQ(hud->healthBar->fillAmount(), std::max(animal.life, 0.0f) / 100.0f);
            // Outlasts the damage delay, so the next round's first hit counts again.
            stepSeconds(0.6);
        }
        EXPECT_EQ(hits, c.hitsToDie);
        EXPECT_EQ(blood->activeSelf(), c.blood);
    }
}

class ActionZoneTest : public EnemyDeathTest {
protected:
    // Makes a trigger cube of 3 units, which reaches 1.5 units from its centre. The id is set
    // while the object is inactive, so the zone wakes already knowing its action.
    AnimalActionZone& zone(int id, const engine::Vec3& at) {
        auto& o = object("Zone" + std::to_string(id), nullptr, false);
        o.transform().setPosition(at);
        auto& box = o.addComponent<engine::BoxCollider>();
        box.setTrigger(true);
        box.setSize({3.0f, 3.0f, 3.0f});
        auto& z = o.addComponent<AnimalActionZone>();
        z.id = id;
        o.setActive(true);
        return z;
    }

    PlayerAnimal& lion() {
        auto& o = object("Lion", nullptr, false);
        o.setTag("Player");
        // Well away from the zones the tests place and from the wolf at (30, 0, 30), so entering a
        // zone is a distinct step made by walkTo.
        o.transform().setPosition({0.0f, 0.0f, -20.0f});
        o.addComponent<engine::BoxCollider>().setCenter({0.0f, 0.5f, 0.0f});
        auto& a = o.addComponent<PlayerAnimal>();
        a.actionDuration = 1.0f;
        o.setActive(true);
        return a;
    }

    // Moves the animal in one jump and then lets a tenth of a second pass, so that the physics
    // notices the trigger being entered or left before the test looks.
    void walkTo(PlayerAnimal& a, const engine::Vec3& at) {
        a.transform().setPosition(at);
        stepSeconds(0.1);
    }
};

TEST_F(ActionZoneTest, EachZoneOffersItsButtonWhileTheAnimalIsInside) {
    struct Case {
        int id;
        // A pointer to the HUD's button member, not to a button. It has to be applied to hud
        // inside the loop, since reboot() replaces the HUD for every row.
        engine::Ref<engine::GameObject> level::UIManagerObject::*button;
    };
    const Case cases[] = {{AnimalActionZone::kEat, &level::UIManagerObject::EatButton},
                          {AnimalActionZone::kDrink, &level::UIManagerObject::DrinkWater},
                          {AnimalActionZone::kLieDown, &level::UIManagerObject::LieDown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        reboot();
        build();
        zone(c.id, {0.0f, 0.0f, 50.0f});
        auto& animal = lion();
        const auto& button = hud->*c.button;
        button->setActive(false);
        stepFrames(1);
        walkTo(animal, {0.0f, 0.0f, 50.0f});
        EXPECT_TRUE(button->activeSelf());
        walkTo(animal, {0.0f, 0.0f, 60.0f});
        EXPECT_FALSE(button->activeSelf());
    }
}

TEST_F(ActionZoneTest, NoEatButtonAtALivingEnemy) {
    build();
    auto& z = wolfRef->addComponent<AnimalActionZone>();
    z.id = AnimalActionZone::kEat;
    wolfRef->addComponent<engine::BoxCollider>().setTrigger(true);
    hud->EatButton->setActive(false);
    auto& animal = lion();
    walkTo(animal, wolfRef->transform().position());
    // Proves the animal is registered in the zone, so the missing button comes from the enemy
    // being alive and not from a failed contact.
    ASSERT_TRUE(z.contains(animal));
    EXPECT_FALSE(hud->EatButton->activeSelf());
}

TEST_F(ActionZoneTest, ASingleActionDrinkZoneMakesTheAnimalDrinkOnceOnEntering) {
    build();
    auto& pond = zone(AnimalActionZone::kDrink, {0.0f, 0.0f, 50.0f});
    pond.singleAction = true;
    auto& animal = lion();
    hud->DrinkWater->setActive(false);
    walkTo(animal, {0.0f, 0.0f, 50.0f});
    EXPECT_EQ(animal.action(), AnimalActionZone::kDrink);
    EXPECT_FALSE(pond.singleAction);
    EXPECT_FALSE(hud->DrinkWater->activeSelf());

    // With the time spent in walkTo this outlasts the action of 1 s, so the drink has ended before
    // the animal leaves. An action still running would spoil the check for 0 on the second visit.
    stepSeconds(1.0);
    walkTo(animal, {0.0f, 0.0f, 60.0f});
    walkTo(animal, {0.0f, 0.0f, 50.0f});
    EXPECT_EQ(animal.action(), 0) << "once only; the button is offered from then on";
    EXPECT_TRUE(hud->DrinkWater->activeSelf());
}

TEST_F(ActionZoneTest, AZoneWiredToProgressReportsItWhenItsActionPlaysToItsEnd) {
    struct Case {
        bool wired;
        int progress;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.wired);
        reboot();
        build();
        auto& shade = zone(AnimalActionZone::kLieDown, {0.0f, 0.0f, 50.0f});
        shade.progressOnAction = c.wired;
        auto& animal = lion();
        walkTo(animal, {0.0f, 0.0f, 50.0f});
        ASSERT_TRUE(shade.performAction(animal));
        // Half way through the action of 1 s nothing may be reported; at 1.1 s it has ended and
        // only the wired zone adds its one step.
        stepSeconds(0.5);
        EXPECT_EQ(tracker->Progress, 0);
        stepSeconds(0.6);
        EXPECT_EQ(tracker->Progress, c.progress);
    }
}

// A body of two bones, and a swinging paw that strikes.
class RagdollTest : public testing_support::LevelSceneTest {};

TEST_F(RagdollTest, BonesRideTheAnimationUntilTheStrikingMotionHitsThenFallAndGo) {
    struct Case {
        const char* striker;
        bool falls;
    };
    for (const Case c : {Case{"Paw_TransformMotion", true}, Case{"Rock", false}}) {
        SCOPED_TRACE(c.striker);
        restartGame();
        // The root stays inactive until both bones and the ragdoll component are attached, so the
        // ragdoll finds the full set of bones when it starts.
        auto& root = object("Scarecrow", nullptr, false);
        auto& anim = root.addComponent<engine::Animator>();
        std::vector<engine::Rigidbody*> bones;
        for (int i = 0; i < 2; ++i) {
            auto& bone = object("Bone" + std::to_string(i), &root);
            bone.transform().setLocalPosition({0.0f, 1.0f + 2.0f * static_cast<float>(i), 0.0f});
            bone.addComponent<engine::SphereCollider>().setRadius(0.5f);
            auto& b = bone.addComponent<engine::Rigidbody>();
            // A mass unlike the 1 expected later, so the check shows that the ragdoll overwrites
            // it.
            b.mass = 30.0f;
            bones.push_back(&b);
        }
        auto& ragdoll = root.addComponent<level::AE_RagdollPhysx>();
        root.setActive(true);
        stepFrames(1);
        for (auto* b : bones) {
            EXPECT_TRUE(b->isKinematic());
            EXPECT_FLOAT_EQ(b->mass, 1.0f);
            EXPECT_EQ(b->interpolation, engine::RigidbodyInterpolation::Interpolate);
            EXPECT_NE(b->gameObject().getComponent<level::AE_RagdollCollisionEnter>(), nullptr);
        }

        // Dropped onto the upper bone.
        auto& paw = object(c.striker);
        // The paw's lower edge is at 4.5 and the top of the upper bone, centred at 3 with radius
        // 0.5, is at 3.5. That leaves a fall of 1 unit, about 0.45 s under standard gravity, so
        // the strike fits inside the next second. Both strikers fall alike; their names are the
        // sole difference.
        paw.transform().setPosition({0.0f, 5.0f, 0.0f});
        paw.addComponent<engine::SphereCollider>().setRadius(0.5f);
        paw.addComponent<engine::Rigidbody>();
        engine::Ref<engine::GameObject> body(root);
        stepSeconds(1.0);
        EXPECT_EQ(ragdoll.dead(), c.falls);
        for (auto* b : bones) {
            EXPECT_EQ(b->isKinematic(), !c.falls);
            // The collision listeners go once the body falls and stay while it is still animated,
            // so a harmless contact leaves it ready for a real strike.
            EXPECT_EQ(b->gameObject().getComponent<level::AE_RagdollCollisionEnter>() == nullptr, c.falls);
        }
        EXPECT_EQ(anim.enabled(), !c.falls);
        // Brings the total to 5.5 s after the drop. The body goes 5 s after the strike, so the
        // strike has to land within the first half second; a higher drop would need a longer wait.
        stepSeconds(4.5);
        EXPECT_EQ(!body, c.falls) << "a fallen body goes 5 s after the strike";
    }
}

TEST_F(EnemyDeathTest, PraiseFlashFromAnAnimationEventHidesAfterOneAndAHalfSeconds) {
    build();
    // Triggers the flash by its registered name with the wolf still alive, so the hiding is shown
    // to belong to the flash itself and not to the death routine.
    engine().operations().call(engine(), "UIManagerObject.OnItNow", {});
    EXPECT_EQ(praiseShowing(), 1);
    stepSeconds(1.45);
    EXPECT_EQ(praiseShowing(), 1);
    stepSeconds(0.1);
    EXPECT_EQ(praiseShowing(), 0);
}

} // namespace
