// The "GamePlay" scene. Creation order is wake order, and it matters: the level manager switches the stored
// level's root on while it wakes, and that root's intro writes into the countdown and the HUD at once, so the
// other three controllers are made (and awake) before the level manager, which comes last.
#include "content/gameplay_scene.h"

#include "content/gameplay_parts.h"
#include "content/promo_scene.h"
#include "engine/audio.h"
#include "engine/effects.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/render_model.h"
#include "engine/scene.h"
#include "level/counter_up.h"
#include "level/level_intro.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "level/time_controller.h"
#include "level/start_elestic_attack.h"
#include "level/ui_manager_object.h"
#include "platform/nav/nav_mesh.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"

namespace content {

namespace gameplay {

// A null parent leaves the object at the top of the scene. The switch-off comes before the object
// is returned, so components that the caller adds to an object made with active false land on one
// that is already inactive.
engine::GameObject& Builder::object(std::string name, engine::GameObject* parent, bool active) {
    auto& o = scene_.createObject(std::move(name), parent ? &parent->transform() : nullptr);
    if (!active) o.setActive(false);
    return o;
}

engine::Text& Builder::text(std::string name, engine::GameObject* parent, std::string content, bool active) {
    auto& t = object(std::move(name), parent, active).addComponent<engine::Text>();
    t.text = std::move(content);
    return t;
}

engine::Image& Builder::image(std::string name, engine::GameObject* parent, bool active) {
    return object(std::move(name), parent, active).addComponent<engine::Image>();
}

// The operation is given by name as a string, so the compiler cannot tell whether the target has
// it; renaming an operation means searching for its name here too. The listener owns its copy of
// the name and the arguments.
engine::Button& Builder::button(std::string name, engine::GameObject* parent, engine::Component& target, std::string op,
                                std::vector<engine::Value> args) {
    auto& o = object(std::move(name), parent);
    o.addComponent<engine::Image>();
    auto& button = o.addComponent<engine::Button>();
    button.addListener(target, std::move(op), std::move(args));
    return button;
}

// Unlike button(), this adds no Image and has no target component: a press goes to the Input
// service under the virtual button's name.
engine::Button& Builder::control(std::string name, engine::GameObject* parent, std::string virtualButton) {
    auto& o = object(std::move(name), parent);
    auto& button = o.addComponent<engine::Button>();
    engine::Engine& engine = scene_.engine();
    // The name is captured by copy because the parameter is gone when the button is pressed. The
    // engine is captured by reference and so has to outlive the button; the service is looked up
    // at each press.
    button.addListener([&engine, virtualButton] { engine.service<engine::Input>().pressButton(virtualButton); });
    return button;
}

engine::BoxCollider& Builder::box(engine::GameObject& o, const engine::Vec3& size, bool trigger) {
    auto& box = o.addComponent<engine::BoxCollider>();
    box.setSize(size);
    // Lifts the box by half its height so that it stands on the object's origin: a height of 3
    // puts the centre at 1.5 and the box spans 0 to 3.
    box.setCenter({0.0f, size.y / 2.0f, 0.0f});
    box.setTrigger(trigger);
    return box;
}

void rect(engine::GameObject& o, engine::Vec2 min, engine::Vec2 max) {
    auto& r = o.addComponent<engine::RectLayout>();
    r.anchorMin = min;
    r.anchorMax = max;
}

void place(engine::GameObject& o, const Pose& pose) {
    o.transform().setLocalPosition(pose.position);
    // Only the yaw comes from the pose, so any pitch or roll set earlier is reset to zero. Both
    // calls are local, so the pose is relative to the parent.
    o.transform().setLocalEulerAngles({0.0f, pose.yaw, 0.0f});
}

} // namespace gameplay

namespace {
constexpr float kGroundSize = 1000.0f;
}

// The steps also follow what each one needs: the HUD takes the timer, the tracker and two player
// components, the tutorials take the HUD's canvas, and the manager takes results of nearly all of
// them. The level list must not be empty, because its first root is read below; parseLevels
// guarantees that.
void buildGamePlay(engine::Scene& scene, const GameData& data) {
    using namespace gameplay;
    Builder b(scene);
    // Read once, while building; a mode stored later has no effect on the world made here.
    const bool freeMode = profile::PrefsManager::GetGameMode() == profile::rules::kFreeMode;

    auto& timer = b.object("TimeController").addComponent<level::TimeController>();
    timer.timeForFreeCoin = data.freeWorld.runSeconds;
    auto& tracker = b.object("ObjectiveHandler").addComponent<level::ObjectiveHandler>();

    auto& player = buildPlayer(b, data);
    auto& rig = buildCamera(b, player);
    HudLinks links = buildHud(b, timer, tracker, *player.getComponent<level::CounterUp>(),
                              *player.getComponent<level::StartElesticAttack>());
    buildTutorials(b, *links.canvas, data);
    buildResultPromotions(b, *links.hud->levelCompleteMenu, *links.hud->levelFailMenu, data.settings);
    // Flat walkable ground under every level, for the route line and the walkers.
    auto& ground = b.object("Ground");
    ground.addComponent<platform::nav::NavRegion>().setSize({kGroundSize, kGroundSize});
    World world = buildWorld(b, data, freeMode, player);

    auto& line = b.object("line");
    auto& route = line.addComponent<engine::LineRenderer>();

    auto& managerObject = b.object("LevelManger");
    managerObject.addComponent<engine::AudioSource>();
    auto& manager = managerObject.addComponent<level::LevelManger>();
    manager.Levels = world.levels;
    manager.Players = {player};
    manager.carPositionFreeMode = world.spawnPoints;
    manager.FreeModeAnimals = world.freeAnimals;
    manager.AllCoins = world.allCoins;
    manager.FreeLookCam = rig;
    // The looks are indexed by the enumerator's number, so their order has to match Environment.
    manager.EnvJungle = world.looks[static_cast<std::size_t>(Environment::Jungle)];
    manager.EnvCity = world.looks[static_cast<std::size_t>(Environment::City)];
    manager.coinAdd = links.coinAdd;
    manager.line = route;
    // The first level's intro camera, which its intro shows and ends.
    if (auto* intro = world.levels.front()->getComponent<level::LevelIntro>(); intro && intro->Cam)
        manager.Level1Camera = intro->Cam->gameObject();
    // Collected free-mode coins come back for as long as the run lasts.
    auto& coinReturn = world.allCoins->addComponent<CallOnStart>();
    coinReturn.target = manager;
    coinReturn.op = "ActiveCoin";
    // The button is built with the HUD, before the manager exists, so its listener can only be
    // bound here.
    links.resetPlayer->getComponent<engine::Button>()->addListener(manager, "ResetPlayer");
}

} // namespace content
