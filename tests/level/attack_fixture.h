/*
 * Builds a small playable scene around one player, so that a test can tap a marker or press a
 * button and then watch the outcome frame by frame. The constructor of AttackScene starts the
 * reporting services and then builds HUD, player and camera in that order, since the camera rig
 * needs the player's transform and its attack component. Tests add victims with prey, move time on
 * with run or runUntil, and read results through the kept pointers and the reported warnings. The
 * player, the camera rig and the prey are put together while inactive and switched on at the end,
 * so that their parts wake up together.
 */
#pragma once
// The player's animal with its attack controller, input, bite and hold point; the follow camera with the
// slow motion; a HUD with only what the attack and the abilities touch (its own start off); the rewarded
// video entry point and the analytics sink; and prey built as content builds enemies. Frames are 1/64 s of
// real time, so every scaled delay lands on a known frame also at time scale 0.25.
#include "level_manager_fixture.h"

#include "engine/animator.h"
#include "engine/effects.h"
#include "engine/images.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/render_model.h"
#include "engine/ui.h"
#include "level/ai_show_for_attack.h"
#include "level/attack_triggers.h"
#include "level/change_canvas_group.h"
#include "level/elestic_attack_input.h"
#include "level/enemy_animal_ai.h"
#include "level/objective_handler.h"
#include "level/start_elestic_attack.h"
#include "level/tower_option.h"
#include "level/ui_manager_object.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/camera/follow_camera.h"
#include "platform/camera/slow_motion.h"
#include "platform/locomotion/animal_controller.h"
#include "platform/npc/enemy_ai.h"
#include "platform/props/markers.h"
#include "profile/prefs_manager.h"
#include "rewards/data_gf.h"
#include "rewards/firebasecall.h"
#include "rewards/rewarded_ads_controller.h"

#include <functional>
#include <string>
#include <vector>

namespace attack_test {

using engine::GameObject;
using engine::Vec3;
using platform::locomotion::Gait;
using platform::npc::EnemyAi;

// A power of two, so adding it up frame after frame leaves no rounding error in a double. One
// second is exactly 64 frames, and at time scale 0.25 a frame moves game time on by 1/256 s.
inline constexpr double kDt = 1.0 / 64.0;

// GoogleTest makes a new fixture object for each test, so the constructor sets the pointers below
// afresh. What one round of a loop inside a test changes is still there in the next round, which
// is why such loops reset their fields.
class AttackScene : public testing_support::LevelSceneTest {
protected:
    AttackScene() {
        object("firebasecall").addComponent<rewards::firebasecall>();
        ads = &object("RewardedAdsController").addComponent<rewards::RewardedAdsController>();
        engine().service<platform::GameAnalytics>().initialize();
        stepFrames(2, kDt); // the sink's dependency answer
        buildHud();
        buildPlayer();
        // Must come after buildPlayer: it reads player and attack, which are null until then.
        buildCamera();
    }

    void buildHud() {
        hud = &place<level::UIManagerObject>("UIManagerObject", [&](level::UIManagerObject& h) {
            h.setEnabled(false);
            h.controlsCanvas = object("controlsCanvas");
            h.controlsCanvas->addComponent<engine::CanvasGroup>();
            h.map = object("map");
            h.map->addComponent<engine::CanvasGroup>();
            h.staminaBar = object("staminaBar").addComponent<engine::Image>();
            h.runbutton = object("runbutton").addComponent<engine::Image>();
            auto texture = std::make_shared<engine::Texture2D>();
            // 2 x 2 pixels at four bytes each give the 16 bytes below. The two sprites take one
            // pixel each from opposite corners, so a test can tell run from walk by comparing
            // sprites.
            texture->width = texture->height = 2;
            texture->pixels.assign(16, 255);
            h.run = engine::Sprite::create(texture, engine::PixelRect{0, 0, 1, 1});
            h.walk = engine::Sprite::create(texture, engine::PixelRect{1, 1, 1, 1});
            h.pointcounter = object("pointcounter");
            text("points", h.pointcounter.get());
            h.textEffect = object("textEffect", nullptr, false);
            for (int i = 0; i < 3; ++i) h.PerfactAttacksound.emplace_back(object("praise" + std::to_string(i), nullptr, false));
            // Makes a button object with an inactive child that carries an Image, and hands back
            // the button's object rather than its Button component.
            auto button = [&](const std::string& name) {
                auto& o = object(name);
                o.addComponent<engine::Button>();
                object(name + "Overlay", &o, false).addComponent<engine::Image>();
                return engine::Ref<GameObject>(o);
            };
            h.fireEffectButton = button("fireEffectButton");
            h.snowEffectbutton = button("snowEffectbutton");
            h.FireBallButton = button("FireBallButton");
            h.VenomEffectValue = button("VenomEffectValue");
            h.AirFireEffect = button("AirFireEffect");
            for (int i = 0; i < 5; ++i) h.AllAbilityCount.emplace_back(text("count" + std::to_string(i)));
            // These three start hidden, and the action key test depends on it: it first presses
            // the key with none of them showing and expects no action.
            h.DrinkWater = object("DrinkWater", nullptr, false);
            h.EatButton = object("EatButton", nullptr, false);
            h.LieDown = object("LieDown", nullptr, false);
        });
    }

    void buildPlayer() {
        player = &object("Player", nullptr, false);
        player->setTag("Player");
        player->addComponent<engine::Rigidbody>().setKinematic(true);
        auto& capsule = player->addComponent<engine::CapsuleCollider>();
        capsule.setRadius(0.5f);
        capsule.setCenter({0.0f, 0.6f, 0.0f});
        animal = &player->addComponent<platform::locomotion::AnimalController>();
        animal->cameraRelative = false;
        input = &player->addComponent<level::ElesticAttackInput>();
        attack = &player->addComponent<level::StartElesticAttack>();
        auto& hold = object("position", player);
        // A carried prey is held at this point to within 0.001, although its parent is the player
        // and not this object.
        hold.transform().setLocalPosition({0.0f, 0.6f, 1.2f});
        attack->position = hold.transform();
        attack->bloodEffect = object("bloodEffect", player, false);
        auto& mouth = object("Mouth", player, false);
        mouth.transform().setLocalPosition({0.0f, 0.6f, 1.1f});
        bite = &mouth.addComponent<level::AttackHitVolume>();
        // With the centre 1.1 ahead, the bite reaches from 0.3 to 1.9 in front of the player at
        // mouth height. Tests put their victims at 1.5 or 1.6 to be inside it and at 3 to the side
        // to be out of it.
        bite->radius = 0.8f;
        // Active in itself but still asleep under the inactive player; the next line wakes both at
        // once.
        mouth.setActive(true);
        player->setActive(true);
    }

    void buildCamera() {
        auto& rig = object("FreeLookCam", nullptr, false);
        camera = &rig.addComponent<platform::camera::FollowCamera>();
        camera->target = player->transform();
        slow = &rig.addComponent<platform::camera::SlowMotion>();
        // The argument is built first, so the chain runs from the rig through Pivot to MainCamera.
        object("MainCamera", &object("Pivot", &rig)).addComponent<engine::Camera>();
        rig.setActive(true);
        // The player is already active here, so this link is set later than the attack's others,
        // but no frame has run in between.
        attack->slowMotion = *slow;
    }

    // Plain pointers that own nothing and do not notice when their object is destroyed. A test
    // that has to see a component go keeps an engine::Ref to it instead.
    struct Prey {
        GameObject* root = nullptr;
        EnemyAi* ai = nullptr;
        level::AIShowForAttack* show = nullptr;
        engine::Rigidbody* body = nullptr;
        engine::CapsuleCollider* ragdoll = nullptr; // the second child's, off while alive
        platform::props::NavigationMarker* marker = nullptr;
        level::ChangeCanvasGroup* button = nullptr;
    };

    // An enemy as content places one, with the game's death routine: its marker with the tap button under its first child, the ragdoll
    // capsule on its second, a kinematic body, and an AI that stands still and leaves the animal alone.
    Prey prey(const std::string& name, const Vec3& at, const std::string& tag = "Enemy", float health = 100.0f) {
        Prey p;
        p.root = &object(name, nullptr, false);
        p.root->setTag(tag);
        p.root->transform().setPosition(at);
        p.ai = &p.root->addComponent<level::EnemyAnimalAi>();
        p.ai->targetTag.clear();
        p.ai->wanderRadius = 0.0f;
        // Longer than any run in the tests, so that a dead prey can still be examined while it is
        // carried, dropped and frozen.
        p.ai->corpseTime = 1000.0f;
        // The default of 100 dies from a pounce, which takes 200; a prey with 500 is left with
        // 300.
        p.ai->setMaxHealth(health);
        p.show = &p.root->addComponent<level::AIShowForAttack>();
        p.body = &p.root->addComponent<engine::Rigidbody>();
        p.body->setKinematic(true);
        // Created before the body part on purpose: the order of creation makes this the first
        // child and the capsule's object the second.
        auto& markerObject = object(name + "Marker", p.root);
        p.marker = &markerObject.addComponent<platform::props::NavigationMarker>();
        p.button = &markerObject.addComponent<level::ChangeCanvasGroup>();
        // The transform that a tap hands on as the target. It has to be the root, because that is
        // where AIShowForAttack sits.
        p.button->AiPlayer = p.root->transform();
        auto& bodyPart = object(name + "Body", p.root);
        p.ragdoll = &bodyPart.addComponent<engine::CapsuleCollider>();
        p.ragdoll->setRadius(0.3f);
        p.ragdoll->setHeight(0.6f);
        // With radius 0.3 and height 0.6 the capsule is as good as a sphere from 0 to 0.6 above
        // the root, so it does not start below the prey's feet.
        p.ragdoll->setCenter({0.0f, 0.3f, 0.0f});
        p.ragdoll->setEnabled(false);
        p.root->setActive(true);
        return p;
    }

    // Real time in frames of kDt, calling `each` after every frame.
    void run(double seconds, const std::function<void()>& each = {}) {
        // Rounds to whole frames: 0.1 s is 6.4 frames and runs as 6, about 0.094 s. Checks close
        // to a deadline have to allow for this.
        const long frames = std::lround(seconds / kDt);
        for (long i = 0; i < frames; ++i) {
            engine().frame(kDt);
            if (each) each();
        }
    }
    // Frames until `done` holds (at most `limit` real seconds); returns whether it did.
    bool runUntil(const std::function<bool()>& done, double limit = 30.0) {
        for (long i = 0; i < std::lround(limit / kDt); ++i) {
            // Asked before each frame, so a condition that already holds costs no frame and the
            // clock still shows the moment it came true.
            if (done()) return true;
            engine().frame(kDt);
        }
        // One more look after the last frame, whose result the loop has not seen yet.
        return done();
    }
    // Slowed by the time scale, unlike the real seconds that run and runUntil count. At scale 0.25
    // one game second takes four real ones.
    double gameTime() { return engine().time().time(); }
    float timeScale() { return engine().time().timeScale(); }
    engine::Input& in() { return engine().service<engine::Input>(); }
    engine::CanvasGroup& controls() { return *hud->controlsCanvas->getComponent<engine::CanvasGroup>(); }

    // The names of the reported errors, oldest first, copied at the time of the call; a later
    // report needs a new call.
    std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (const auto& e : gaEvents("error")) out.push_back(e.name);
        return out;
    }
    std::vector<std::string> firebaseEvents() { return engine().service<platform::FirebaseAnalytics>().eventNames(); }

    // Set by the constructor and its build methods; the fixture does not own what they point to.
    level::UIManagerObject* hud = nullptr;
    rewards::RewardedAdsController* ads = nullptr;
    GameObject* player = nullptr;
    platform::locomotion::AnimalController* animal = nullptr;
    level::ElesticAttackInput* input = nullptr;
    level::StartElesticAttack* attack = nullptr;
    level::AttackHitVolume* bite = nullptr;
    platform::camera::FollowCamera* camera = nullptr;
    platform::camera::SlowMotion* slow = nullptr;
};

} // namespace attack_test
