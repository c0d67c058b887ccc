#pragma once
// A gameplay scene with the HUD and its neighbours, built as content builds it (objects named as the fields
// that reference them), and a frame loop with a power-of-two frame length so that every timed step lands
// on a deterministic frame.
#include "engine_fixture.h"

#include "engine/audio.h"
#include "engine/ui.h"
#include "level/counter_up.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "level/operations.h"
#include "level/time_controller.h"
#include "level/ui_manager_object.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/analytics_sdk/recorder.h"
#include "platform/loading/scene_loader.h"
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

        auto& hudObject = make("UIManagerObject");
        tick = &hudObject.addComponent<engine::AudioSource>();
        hud = &hudObject.addComponent<level::UIManagerObject>();
        hud->ticksound = engine::makeClip("tick", 0.05f);
        hud->CutSceneDelay = 2.0f; // the level intro's default

        auto screen = [&](const char* name) -> GameObject& { return make(name, nullptr, false); };
        hud->loading = screen("loading");
        loader = &hud->loading->addComponent<platform::loading::SceneLoader>();
        hud->pauseMenu = screen("pauseMenu");
        hud->levelCompleteMenu = screen("levelCompleteMenu");
        hud->levelFailMenu = screen("levelFailMenu");
        hud->LevelfailSetment = child<engine::Text>(*hud->levelFailMenu, "LevelfailSetment");
        hud->timeupsDialog = screen("timeupsDialog");
        hud->ContinuePannel = screen("ContinuePannel");
        hud->ObjectivePanel = screen("ObjectivePanel");
        hud->objectiveText = child<engine::Text>(*hud->ObjectivePanel, "objectiveText");
        hud->ObjectivePanelMain = screen("ObjectivePanelMain");
        hud->objectiveTextMainStatment = child<engine::Text>(*hud->ObjectivePanelMain, "objectiveTextMainStatment");
        // The start button sits on both statement panels, as a mid-level dialog shows only the first.
        for (auto* panel : {hud->ObjectivePanel.get(), hud->ObjectivePanelMain.get()})
            child<engine::Button>(*panel, "DisableObjectivePanel").addListener(*hud, "DisableObjectivePanel");
        hud->fadeImage = screen("fadeImage");
        hud->CompleteEffect = screen("CompleteEffect");
        tableau = &hud->CompleteEffect->addComponent<level::FinalPointAnimal>();
        for (int i = 0; i < 17; ++i)
            tableau->AllAnimals.emplace_back(make("figure" + std::to_string(i), hud->CompleteEffect.get(), false));
        tableau->SimpleTiger = make("SimpleTiger", hud->CompleteEffect.get(), false);

        hud->controlsCanvas = make("controlsCanvas");
        controls = &hud->controlsCanvas->addComponent<engine::CanvasGroup>();
        hud->map = make("map");
        mapGroup = &hud->map->addComponent<engine::CanvasGroup>();
        hud->healthBar = child<engine::Image>(*hud->controlsCanvas, "healthBar");
        hud->staminaBar = child<engine::Image>(*hud->controlsCanvas, "staminaBar");
        hud->pointcounter = make("pointcounter", hud->controlsCanvas.get());
        pointsText = &child<engine::Text>(*hud->pointcounter, "pointsText");
        hud->pointsBar = make("pointsBar", hud->controlsCanvas.get());
        pointsFill = &child<engine::Image>(*hud->pointsBar, "pointsFill");
        pointsFill->setFillAmount(0.0f);
        hud->EatButton = make("EatButton", hud->controlsCanvas.get());
        eatFill = &child<engine::Image>(*hud->EatButton, "eatFill");
        eatFill->setFillAmount(0.0f);
        using U = level::UIManagerObject;
        const std::pair<engine::Ref<GameObject> U::*, const char*> buttons[] = {
            {&U::fireEffectButton, "fireEffectButton"}, {&U::snowEffectbutton, "snowEffectbutton"},
            {&U::FireBallButton, "FireBallButton"},     {&U::VenomEffectValue, "VenomEffectValue"},
            {&U::AirFireEffect, "AirFireEffect"}};
        for (const auto& [field, name] : buttons) {
            auto& button = make(name, hud->controlsCanvas.get());
            hud->*field = button;
            overlays.push_back(&child<engine::Image>(button, std::string(name) + "Overlay"));
            hud->AllAbilityCount.emplace_back(&child<engine::Text>(button, std::string(name) + "Count"));
        }
        for (int i = 0; i < 3; ++i)
            hud->PerfactAttacksound.emplace_back(make("praise" + std::to_string(i), nullptr, false));
        hud->timerText = child<engine::Text>(*hud->controlsCanvas, "timerText");

        auto& trackerObject = make("ObjectiveHandler");
        tracker = &trackerObject.addComponent<level::ObjectiveHandler>();
        tracker->toFade = child<engine::Image>(make("toFade", nullptr, false), "toFadeImage");

        // The manager wakes (and switches its level on) once its lists are filled, as content's order has it.
        auto& managerObject = make("LevelManger", nullptr, false);
        auto& player = make("player", nullptr, false);
        stopwatch = &player.addComponent<level::CounterUp>();
        hud->counterUp = stopwatch;
        manager = &managerObject.addComponent<level::LevelManger>();
        manager->Players.emplace_back(player);
        manager->playerposition = make("playerposition");
        manager->AllCoins = make("AllCoins", nullptr, false);
        manager->carPositionFreeMode.emplace_back(manager->playerposition);
        for (int i = 0; i < 40; ++i) manager->Levels.emplace_back(make("Level" + std::to_string(i + 1), nullptr, false));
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
