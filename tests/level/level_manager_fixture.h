#pragma once
// A gameplay scene cut down to the controllers the level manager and the countdown talk to. Objects are
// named after the fields that hold them, and components are configured before they wake, as content does.
// The HUD is there for the calls it receives; its own start (statement typing, time scale) is switched off
// so that each test controls the clock itself.
#include "engine_fixture.h"

#include "engine/physics.h"
#include "engine/ui.h"
#include "level/counter_up.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "level/operations.h"
#include "level/time_controller.h"
#include "level/ui_manager_object.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/analytics_sdk/recorder.h"
#include "profile/prefs_manager.h"
#include "rewards/operations.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class LevelSceneTest : public EngineTest {
protected:
    LevelSceneTest() { registerOperations(); }

    // A fresh engine on the same data directory, with the operations registered again.
    void restartGame() {
        restart();
        registerOperations();
    }

    void registerOperations() {
        auto& ops = engine().operations();
        rewards::registerOperations(ops);
        level::registerOperations(ops);
    }

    engine::GameObject& object(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
        auto& o = engine().createObject(name, parent ? &parent->transform() : nullptr);
        o.setActive(active);
        return o;
    }

    // A component configured before it wakes.
    template <class T>
    T& place(const std::string& name, const std::function<void(T&)>& configure = {},
             engine::GameObject* parent = nullptr) {
        auto& o = object(name, parent, false);
        auto& c = o.template addComponent<T>();
        if (configure) configure(c);
        o.setActive(true);
        return c;
    }

    engine::Text& text(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
        return object(name, parent, active).addComponent<engine::Text>();
    }

    // The HUD with the screens the level manager and the countdown reach; its start sequence is off.
    level::UIManagerObject& placeHud() {
        auto& hud = place<level::UIManagerObject>("UIManagerObject", [&](level::UIManagerObject& h) {
            h.setEnabled(false);
            h.pointcounter = object("pointcounter", nullptr, false);
            text("pointcounterText", h.pointcounter.get());
            h.levelFailMenu = object("levelFailMenu", nullptr, false);
            h.timeupsDialog = object("timeupsDialog", nullptr, false);
            h.levelCompleteMenu = object("levelCompleteMenu", nullptr, false);
        });
        return hud;
    }

    // The countdown with its panel and the time-up banner; `time` as the level intro would write it.
    level::TimeController& placeTimer(float time) {
        auto& panel = object("TimerPanel");
        auto& display = text("timecounterText", &panel);
        auto& banner = text("TimeUptext", nullptr, false);
        return place<level::TimeController>("TimeController", [&](level::TimeController& t) {
            t.timecounterText = display;
            t.TimeUptext = banner;
            t.timeToCompleteLevel = time;
        });
    }

    void setLevel(const std::string& mode, int level) {
        profile::PrefsManager::SetGameMode(mode);
        profile::PrefsManager::SetCurrentLevel(level);
    }

    std::vector<platform::RecordedEvent> gaEvents(std::string_view kind) {
        std::vector<platform::RecordedEvent> out;
        for (const auto& e : engine().service<platform::GameAnalytics>().recorded())
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    std::vector<std::string> gaNames(std::string_view kind) {
        std::vector<std::string> out;
        for (const auto& e : gaEvents(kind)) out.push_back(e.name);
        return out;
    }
};

} // namespace testing_support
