/*
 * These tests cover the sound service that lives on across scene loads, and the lookup of scene
 * controllers that do not. addService builds a complete service by hand, and the fixture registers
 * two scenes that each bring one, so loading the second scene creates a rival for the first. The
 * remaining tests add a service straight to the active scene and follow its two channels, music
 * and effects, by playing time and volume.
 */
#include "engine_fixture.h"
#include "profile/generic_instance.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"

using namespace engine;
using profile::SoundManager;

namespace {

// A controller reached through GenericInstance, as the gameplay scene's controllers are.
struct Controller : profile::GenericInstance<Controller> {
    // Tells which scene load made this controller, so a test can see that it holds the new one and
    // not the old.
    int generation = 0;
};

SoundManager& addService(Scene& scene, const std::string& name, bool deletePrefs = false) {
    // Configured while inactive, as scene data is set before the service wakes.
    auto& obj = scene.createObject(name);
    obj.setActive(false);
    obj.setTag("SoundManager");
    obj.addComponent<AudioSource>();
    // The effects channel: with no source assigned, the service takes the one on its first child.
    // The child therefore has to exist before the service wakes.
    auto& fx = scene.createObject(name + "-fx", &obj.transform());
    fx.addComponent<AudioSource>();
    auto& sm = obj.addComponent<SoundManager>();
    sm.click = makeClip("click", 0.2f);
    sm.LevelComplete = makeClip("LevelComplete", 3.0f);
    sm.menuSound = makeClip("menu", 30.0f);
    sm.isDeletePrefs = deletePrefs;
    // Has to come last. Waking is when the service acts on isDeletePrefs, so a flag set later
    // would come too late.
    obj.setActive(true);
    return sm;
}

class SoundManagerTest : public testing_support::EngineTest {
protected:
    SoundManagerTest() {
        // Scenes are loaded by their place in this order: 0 is Boot and 1 is Game. The functions
        // run again on each load, so every load of Game adds a new service and raises the counter,
        // which lives in the fixture and outlasts the scenes.
        engine().scenes().addToBuild("Boot", [](Scene& s) { addService(s, "first"); });
        engine().scenes().addToBuild("Game", [this](Scene& s) {
            addService(s, "second");
            s.createObject("controller").addComponent<Controller>().generation = ++generations;
        });
    }
    int generations = 0;
};

TEST_F(SoundManagerTest, FirstServiceSurvivesLoadsAndALaterOneRemovesItself) {
    engine().scenes().loadScene(0);
    stepFrames(1);
    Ref<SoundManager> first = SoundManager::Instance();
    ASSERT_TRUE(first);
    engine().scenes().loadScene(1);
    // Leaves time for the second service to notice the first and remove its whole object, which
    // find() then confirms.
    stepFrames(2);
    EXPECT_EQ(SoundManager::Instance().get(), first.get());
    EXPECT_EQ(engine().findObjectsOfType<SoundManager>().size(), 1u);
    EXPECT_EQ(engine().find("second"), nullptr);

    first->PlayAudio(first->menuSound);
    first->PlayOneShotSounds(first->click);
    EXPECT_TRUE(first->musicChannel().isPlaying());
    EXPECT_TRUE(first->effectsChannel().isPlaying());
    EXPECT_EQ(first->effectsChannel().gameObject().name(), "first-fx") << "resource defaults to the first child";
}

TEST_F(SoundManagerTest, EffectsRestartCutOffAndKeepTheirVolume) {
    auto& sm = addService(engine().scenes().activeScene(), "svc");
    auto& fx = sm.effectsChannel();
    sm.PlayOneShotSounds(sm.click);
    stepSeconds(0.1);
    EXPECT_NEAR(fx.time(), 0.1f, 1e-3f);
    // Pressed 0.1 s into a 0.2 s clip. The channel starts over at 0, so after another 0.25 s it is
    // silent, with two starts counted.
    sm.PlayOneShotSounds(sm.click); // a second quick press
    EXPECT_EQ(fx.time(), 0.0f);
    EXPECT_EQ(fx.starts(), 2);
    stepSeconds(0.25);
    EXPECT_FALSE(fx.isPlaying()) << "one click of 0.2 s, not two overlapping";

    sm.PlayOneShotSounds(sm.LevelComplete, 0.3f);
    // No volume is passed, so the channel keeps the 0.3 from the jingle and does not return to
    // full.
    sm.PlayOneShotSounds(sm.click);
    EXPECT_FLOAT_EQ(fx.volume(), 0.3f) << "later clicks play at the jingle's volume";
    // Nothing has been saved, so GetSound() gives its default of 1 and the music goes to 0.1.
    sm.SetVolume(profile::PrefsManager::GetSound() * 0.1f);
    EXPECT_FLOAT_EQ(sm.musicChannel().volume(), 0.1f);
    EXPECT_FLOAT_EQ(fx.volume(), 0.3f) << "SetVolume is the music channel only";

    engine().time().setTimeScale(0.0f);
    sm.PlayAudio(sm.menuSound);
    stepSeconds(1.0);
    EXPECT_NEAR(sm.musicChannel().time(), 1.0f, 1e-3f) << "music runs on real time while the game is paused";
}

TEST_F(SoundManagerTest, DeleteFlagWipesTheProfileWhenTheServiceWakes) {
    profile::PrefsManager::SetCoinsValue(500);
    // A key written past PrefsManager, to show that the wipe empties the whole store and not just
    // the keys PrefsManager knows.
    engine().prefs().setInt("ABTestNoNetPlayIdRecieved", 1);
    addService(engine().scenes().activeScene(), "svc", true);
    EXPECT_TRUE(engine().prefs().entries().empty());
    EXPECT_EQ(profile::PrefsManager::GetCoinsValue(), 0);
}

TEST_F(SoundManagerTest, GenericInstanceFollowsSceneReloads) {
    EXPECT_FALSE(Controller::Instance()) << "no controller loaded: an empty reference";
    engine().scenes().loadScene(1);
    stepFrames(1);
    Ref<Controller> firstLoad = Controller::Instance();
    ASSERT_TRUE(firstLoad);
    EXPECT_EQ(firstLoad->generation, 1);
    // Loading the same scene again destroys the first controller. The old Ref turns empty, while
    // Instance() has to find the new controller instead of holding on to the one it returned
    // before.
    engine().scenes().loadScene(1);
    stepFrames(1);
    EXPECT_FALSE(firstLoad);
    ASSERT_TRUE(Controller::Instance());
    EXPECT_EQ(Controller::Instance()->generation, 2);
}

} // namespace
