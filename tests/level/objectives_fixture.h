#pragma once
// A gameplay scene cut down to what the objectives and the level end talk to: the HUD canvas as content
// builds it (its own start sequence off, so each test drives the clock) with its result screens, the
// countdown, the objective tracker, the level manager with the player's animal and one level root with its
// intro. Objects are named after the fields that hold them and components are configured before they wake,
// as content does.
#include "engine_fixture.h"

#include "content/gameplay_parts.h"

#include "engine/audio.h"
#include "engine/ui.h"
#include "level/start_elestic_attack.h"
#include "level/counter_up.h"
#include "level/level_complete_script.h"
#include "level/level_intro.h"
#include "level/level_manager.h"
#include "level/money_counter_add.h"
#include "level/objective_handler.h"
#include "level/operations.h"
#include "menus/operations.h"
#include "level/time_controller.h"
#include "level/ui_manager_object.h"
#include "platform/loading/scene_loader.h"
#include "profile/operations.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"
#include "rewards/operations.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class ObjectivesTest : public EngineTest {
protected:
    using Configure = std::function<void(level::LevelIntro&)>;

    ObjectivesTest() { boot(); }

    // A fresh engine on the same data directory with an empty scene, for the next case of a table.
    void reboot() {
        restart();
        boot();
    }

    void boot() {
        auto& ops = engine().operations();
        profile::registerOperations(ops);
        rewards::registerOperations(ops);
        level::registerOperations(ops);
        menus::registerOperations(ops); // the rating panel of the complete screen
        engine().scenes().addToBuild("Test", [](engine::Scene&) {});
        engine().scenes().addToBuild("MenuScene", [](engine::Scene& s) { s.createObject("menu"); });
        engine().scenes().addToBuild("GamePlay", [](engine::Scene& s) { s.createObject("gameplay"); });
        engine().scenes().loadScene("Test");
        engine().frame(0.0);
    }

    engine::GameObject& object(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
        auto& o = engine().createObject(name, parent ? &parent->transform() : nullptr);
        o.setActive(active);
        return o;
    }

    engine::Text& text(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
        return object(name, parent, active).addComponent<engine::Text>();
    }

    template <class T>
    T& place(const std::string& name, const std::function<void(T&)>& configure = {},
             engine::GameObject* parent = nullptr, bool active = true) {
        auto& o = object(name, parent, false);
        auto& c = o.template addComponent<T>();
        if (configure) configure(c);
        o.setActive(active);
        return c;
    }

    // The whole scene for level `number` of `levelMode`; `configure` fills the level's intro.
    void buildLevel(int number, int levelMode, const Configure& configure = {}) {
        profile::PrefsManager::SetGameMode("challange");
        profile::PrefsManager::SetCurrentLevel(number);
        profile::PrefsManager::SetLevelMode(levelMode);

        auto& audio = object("SoundManager", nullptr, false);
        audio.addComponent<engine::AudioSource>();
        object("resource", &audio).addComponent<engine::AudioSource>();
        sound = &audio.addComponent<profile::SoundManager>();
        sound->click = engine::makeClip("click", 0.2f);
        sound->LevelComplete = engine::makeClip("LevelComplete", 3.0f);
        audio.setActive(true);

        player = &object("Player", nullptr, false);
        player->setTag("Player");
        stopwatch = &player->addComponent<level::CounterUp>();
        attack = &player->addComponent<level::StartElesticAttack>(); // the HUD's ability buttons call it

        // The controllers the HUD canvas writes into, then the canvas as content builds it.
        timer = &place<level::TimeController>("TimeController");
        tracker = &place<level::ObjectiveHandler>("ObjectiveHandler");
        placeHud();

        spawn = &object("position");
        spawn->transform().setPosition({4.0f, 0.0f, -2.0f});
        freeLook = &object("FreeLookCam", nullptr, false);
        root = &object("Level" + std::to_string(number), nullptr, false);
        intro = &root->addComponent<level::LevelIntro>();
        intro->position = *spawn;
        if (configure) configure(*intro);

        manager = &place<level::LevelManger>("LevelManger", [&](level::LevelManger& m) {
            m.Levels.resize(static_cast<std::size_t>(number));
            m.Levels.back() = *root;
            m.Players = {*player};
            m.FreeLookCam = *freeLook;
            m.coinAdd = text("coinAdd");
        });
        stepFrames(1);
    }

    // A kill objective of `enemies` targets, or a secure one of `objects` props.
    level::Objective objective(level::ObjectiveTypes type, const std::string& prefix, int count,
                               bool disableOnNext = false) {
        level::Objective o;
        o.type = type;
        for (int i = 0; i < count; ++i) {
            auto& target = object(prefix + std::to_string(i), root, false);
            o.AsociatedObjects.push_back({disableOnNext, target});
        }
        return o;
    }

    // The player closes the statement panel.
    void startPlay() { hud->DisableObjectivePanel(); }

    bool active(const std::string& name) const {
        for (const auto& o : engine_->scenes().activeScene().objects())
            if (o->name() == name && !o->destroyed()) return o->activeInHierarchy();
        ADD_FAILURE() << "no object " << name;
        return false;
    }

    std::string textOf(const engine::Ref<engine::GameObject>& bar) const {
        return bar->transform().child(0).gameObject().getComponent<engine::Text>()->text;
    }

    profile::SoundManager* sound = nullptr;
    engine::GameObject* player = nullptr;
    level::CounterUp* stopwatch = nullptr;
    level::StartElesticAttack* attack = nullptr;
    level::UIManagerObject* hud = nullptr;
    level::TimeController* timer = nullptr;
    level::ObjectiveHandler* tracker = nullptr;
    level::LevelManger* manager = nullptr;
    level::LevelIntro* intro = nullptr;
    engine::GameObject* spawn = nullptr;
    engine::GameObject* freeLook = nullptr;
    engine::GameObject* root = nullptr;
    level::LevelCompleteScript* complete = nullptr;
    level::MoneyCounterAdd* payout = nullptr;
    platform::loading::SceneLoader* loader = nullptr;

private:
    void placeHud() {
        content::gameplay::Builder b(engine().scenes().activeScene());
        hud = content::gameplay::buildHud(b, *timer, *tracker, *stopwatch, *attack).hud.get();
        hud->setEnabled(false);
        auto& screen = *hud->levelCompleteMenu;
        complete = screen.getComponent<level::LevelCompleteScript>();
        payout = screen.getComponent<level::MoneyCounterAdd>();
        loader = complete->LOADING->getComponentInChildren<platform::loading::SceneLoader>(true);
        payout->rate = 0.1f; // one counting tick every six frames
    }
};

} // namespace testing_support
