#pragma once
// A gameplay scene with the HUD canvas built by content's own builder and the HUD's neighbours, and a frame
// loop with a power-of-two frame length so that every timed step lands
// on a deterministic frame.
#include "engine_fixture.h"

#include "content/gameplay_parts.h"

#include "engine/audio.h"
#include "engine/ui.h"
#include "level/start_elestic_attack.h"
#include "level/counter_up.h"
#include "level/hud_support.h"
#include "level/level_complete_script.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "level/operations.h"
#include "menus/operations.h"
#include "rewards/operations.h"
#include "level/time_controller.h"
#include "level/ui_manager_object.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/analytics_sdk/recorder.h"
#include "platform/loading/scene_loader.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"
#include "rewards/firebasecall.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hud_test {

using engine::GameObject;
using profile::PrefsManager;

inline constexpr double kDt = 1.0 / 512.0;

class HudScene : public testing_support::EngineTest {
protected:
    HudScene() {
        auto& ops = engine().operations();
        level::registerOperations(ops);
        menus::registerOperations(ops); // the rating panel of the complete screen
        rewards::registerOperations(ops); // its double-reward button
        auto none = [](engine::Scene&) {};
        engine().scenes().addToBuild("Splash", none);
        engine().scenes().addToBuild("MenuScene", none);
        engine().scenes().addToBuild("GamePlay", none);
    }

    // The profile as the menus leave it for a level.
    static void playLevel(int level, int levelMode) {
        PrefsManager::SetGameMode("challange");
        PrefsManager::SetCurrentLevel(level);
        PrefsManager::SetLevelMode(levelMode);
    }
    static void playFreeMode() { PrefsManager::SetGameMode("free"); }

    GameObject& make(const std::string& name, GameObject* parent = nullptr, bool active = true) {
        auto& o = engine().createObject(name, parent ? &parent->transform() : nullptr);
        o.setActive(active);
        return o;
    }
    template <class T>
    T& child(GameObject& parent, const std::string& name) {
        return make(name, &parent).addComponent<T>();
    }

    // Builds the scene; its components start on the next frame. With `sink`, the analytics sink is made
    // first and has its dependency answer before the HUD starts.
    void build(bool sink = true) {
        if (sink) {
            make("firebasecall").addComponent<rewards::firebasecall>();
            stepFrames(2, kDt);
        }
        auto& soundObject = make("SoundManager", nullptr, false);
        music = &soundObject.addComponent<engine::AudioSource>();
        effects = &child<engine::AudioSource>(soundObject, "resource");
        sounds = &soundObject.addComponent<profile::SoundManager>();
        sounds->click = engine::makeClip("click", 0.1f);
        soundObject.setActive(true);

        // The countdown stays off: these tests drive the HUD's own clock, whatever the level.
        auto& timer = make("TimeController", nullptr, false).addComponent<level::TimeController>();
        timer.setEnabled(false);
        timer.gameObject().setActive(true);
        tracker = &make("ObjectiveHandler").addComponent<level::ObjectiveHandler>();
        auto& player = make("player", nullptr, false);
        stopwatch = &player.addComponent<level::CounterUp>();
        auto& attack = player.addComponent<level::StartElesticAttack>(); // the HUD's ability buttons call it

        // The canvas as content builds it.
        content::gameplay::Builder b(engine().scenes().activeScene());
        hud = content::gameplay::buildHud(b, timer, *tracker, *stopwatch, attack).hud.get();
        hud->CutSceneDelay = 2.0f; // the level intro's default
        tick = hud->getComponent<engine::AudioSource>();
        loader = hud->loading->getComponent<platform::loading::SceneLoader>();
        tableau = hud->CompleteEffect->getComponent<level::FinalPointAnimal>();
        controls = hud->controlsCanvas->getComponent<engine::CanvasGroup>();
        mapGroup = hud->map->getComponent<engine::CanvasGroup>();
        pointsText = level::hud::onFirstChild<engine::Text>(hud->pointcounter);
        pointsFill = level::hud::onFirstChild<engine::Image>(hud->pointsBar);
        eatFill = level::hud::onFirstChild<engine::Image>(hud->EatButton);
        for (auto* button : {&hud->fireEffectButton, &hud->snowEffectbutton, &hud->FireBallButton,
                             &hud->VenomEffectValue, &hud->AirFireEffect})
            overlays.push_back(level::hud::onFirstChild<engine::Image>(*button));

        // The manager wakes (and switches its level on) once its lists are filled, as content's order has it.
        auto& managerObject = make("LevelManger", nullptr, false);
        manager = &managerObject.addComponent<level::LevelManger>();
        manager->Players.emplace_back(player);
        manager->playerposition = make("playerposition");
        manager->AllCoins = make("AllCoins", nullptr, false);
        manager->carPositionFreeMode.emplace_back(manager->playerposition);
        for (int i = 0; i < profile::rules::kLevelCount; ++i)
            manager->Levels.emplace_back(make("Level" + std::to_string(i + 1), nullptr, false));
        managerObject.setActive(true);
    }

    // One frame at a time until `seconds` of real time have passed, calling `each` after every frame.
    void run(double seconds, const std::function<void()>& each = {}) {
        const double end = now() + seconds - kDt / 2;
        while (now() < end) {
            engine().frame(kDt);
            if (each) each();
        }
    }
    double now() { return engine().time().realtimeSinceStartup(); }

    std::vector<std::string> firebaseEvents() { return engine().service<platform::FirebaseAnalytics>().eventNames(); }
    // "status name" of each progression event, in order.
    std::vector<std::string> progressions() {
        std::vector<std::string> out;
        for (const auto& e : engine().service<platform::GameAnalytics>().recorded())
            if (e.kind == "progression") out.push_back(e.fields["status"].get<std::string>() + " " + e.name);
        return out;
    }
    // Parameter sets of one Data_GF hook.
    std::vector<platform::EventFields> gameReports(const std::string& hook) {
        std::vector<platform::EventFields> out;
        for (const auto& e : engine().service<platform::AnalyticsRecorder>().of("game", "parameters"))
            if (e.name == hook) out.push_back(e.fields);
        return out;
    }

    static bool shown(const engine::Ref<GameObject>& o) { return o && o->activeSelf(); }

    profile::SoundManager* sounds = nullptr;
    engine::AudioSource* music = nullptr;
    engine::AudioSource* effects = nullptr;
    level::UIManagerObject* hud = nullptr;
    engine::AudioSource* tick = nullptr;
    platform::loading::SceneLoader* loader = nullptr;
    level::FinalPointAnimal* tableau = nullptr;
    engine::CanvasGroup* controls = nullptr;
    engine::CanvasGroup* mapGroup = nullptr;
    engine::Text* pointsText = nullptr;
    engine::Image* pointsFill = nullptr;
    engine::Image* eatFill = nullptr;
    std::vector<engine::Image*> overlays;
    level::ObjectiveHandler* tracker = nullptr;
    level::LevelManger* manager = nullptr;
    level::CounterUp* stopwatch = nullptr;
};

// Records the moments (real time) at which watched values change, for timeline checks.
class Timeline {
public:
    void watch(std::string name, std::function<std::string()> probe) {
        probes_.push_back({std::move(name), std::move(probe), {}, false});
    }
    // The first sample only notes the values; later ones record each change.
    void sample(double t) {
        for (auto& p : probes_) {
            std::string v = p.probe();
            if (p.seen && v != p.last) changes_.push_back({t, p.name + "=" + v});
            p.last = std::move(v);
            p.seen = true;
        }
    }
    // Time of the first change to `nameValue` ("ticks=2"), or -1.
    double at(const std::string& nameValue) const {
        for (const auto& [t, what] : changes_)
            if (what == nameValue) return t;
        return -1.0;
    }

private:
    struct Probe {
        std::string name;
        std::function<std::string()> probe;
        std::string last;
        bool seen;
    };
    std::vector<Probe> probes_;
    std::vector<std::pair<double, std::string>> changes_;
};

} // namespace hud_test
