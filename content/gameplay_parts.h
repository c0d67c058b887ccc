#pragma once
// The pieces the "GamePlay" builder is made of, shared by its files: a small object-building helper, the
// layers of the scene, and the two content components (the look switch of a level root and the designer's
// per-object data that the attack and trigger components will read).
#include "content/level_data.h"

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/ui.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace level {
class CounterUp;
class StartElesticAttack;
class ObjectiveHandler;
class TimeController;
class UIManagerObject;
} // namespace level

namespace content::gameplay {

// Layers of the scene: the view check looks for targets on kEnemyLayer behind kObstacleLayer.
inline constexpr int kPlayerLayer = 8;
inline constexpr int kEnemyLayer = 9;
inline constexpr int kObstacleLayer = 10;
inline constexpr int kTriggerLayer = 2;

// Switches on the environment of its level (or of the free world) and off the others when its root wakes.
class EnvironmentSwitch : public engine::Component {
public:
    Environment environment = Environment::Jungle;
    std::vector<engine::Ref<engine::GameObject>> looks; // by Environment

    void awake() override;
};

// A binding of the scene, as an animation event or a button is: runs operation `op` (no arguments) of
// `target` by name when this object first starts.
class CallOnStart : public engine::Component {
public:
    engine::Ref<engine::Component> target;
    std::string op;

    void start() override;
};

// What the level designer named an entity and what it is, for the window and the driver.
class EntityData : public engine::Component {
public:
    std::string id;
    std::string kind;
};

// Keeps the minimap route on what the current objective is about: once the route's target is met, killed or
// gone, or the objective moves on, the route leads to the first live object the current objective links.
class RouteToObjective : public engine::Component {
public:
    static constexpr float kCheckEvery = 0.5f;

    void update() override;

private:
    float wait_ = 0.0f;
    int objective_ = -1;
};

// Creates objects in one scene; components are configured before the scene wakes them.
class Builder {
public:
    Builder(engine::Scene& scene) : scene_(scene) {}

    engine::Scene& scene() const { return scene_; }
    engine::GameObject& object(std::string name, engine::GameObject* parent = nullptr, bool active = true);
    engine::Text& text(std::string name, engine::GameObject* parent, std::string content = {}, bool active = true);
    engine::Image& image(std::string name, engine::GameObject* parent, bool active = true);
    // A button bound to operation `op` of `target`'s registered type.
    engine::Button& button(std::string name, engine::GameObject* parent, engine::Component& target, std::string op,
                           std::vector<engine::Value> args = {});
    // A button of the on-screen controls: a click presses the virtual button `virtualButton`.
    engine::Button& control(std::string name, engine::GameObject* parent, std::string virtualButton);
    // Places a trigger or solid box on `o`.
    engine::BoxCollider& box(engine::GameObject& o, const engine::Vec3& size, bool trigger);

private:
    engine::Scene& scene_;
};

void place(engine::GameObject& o, const Pose& pose);
// The star-rating panel "RatePannel" (inactive) and its store-review object under `holder`; `addClose` puts
// the panel's close button on it.
engine::GameObject& buildRatePanel(Builder& b, engine::GameObject& holder,
                                   const std::function<void(engine::GameObject&)>& addClose);
// Anchors a rectangle in its parent's rectangle (fractions), for the window.
void rect(engine::GameObject& o, engine::Vec2 min, engine::Vec2 max);

// What the canvas holds for the controllers made after it.
struct HudLinks {
    engine::Ref<level::UIManagerObject> hud;
    engine::Ref<engine::Text> coinAdd;
    engine::Ref<engine::GameObject> resetPlayer; // its button is bound once the level manager exists
    engine::Ref<engine::GameObject> canvas;
};

// The player's animal (made first of the scene's objects that act: its components are what the HUD's
// controls call) and the follow camera rig, which it takes as its look camera and slow motion.
engine::GameObject& buildPlayer(Builder& b, const GameData& data);
engine::GameObject& buildCamera(Builder& b, engine::GameObject& player);

// The HUD canvas with its controller, the result screens and the tableau; fills every field of the HUD and
// the display fields of the countdown and the objective tracker. `stopwatch` is the player's, whose text the
// complete event and screen carry; `attack` is the player's, whose abilities and video button the HUD holds.
HudLinks buildHud(Builder& b, level::TimeController& timer, level::ObjectiveHandler& tracker,
                  level::CounterUp& stopwatch, level::StartElesticAttack& attack);
// The tutorial overlays of the levels that have pages, on the canvas.
void buildTutorials(Builder& b, engine::GameObject& canvas, const GameData& data);

struct World {
    std::vector<engine::Ref<engine::GameObject>> looks;  // EnvJungle, EnvCity, EnvSnow
    std::vector<engine::Ref<engine::GameObject>> levels; // inactive roots, index = level number - 1
    engine::Ref<engine::GameObject> freeWorld;
    std::vector<engine::Ref<engine::GameObject>> spawnPoints;
    std::vector<engine::Ref<engine::GameObject>> freeAnimals;
    engine::Ref<engine::GameObject> allCoins;
};

// The environments, the forty level roots and the free-mode world (active in free mode only); `player` is
// what followers follow and guides ride along with.
World buildWorld(Builder& b, const GameData& data, bool freeMode, engine::GameObject& player);

// An enemy as the attack, the abilities and the markers need it (gameplay_enemies.cpp); `id` names it.
engine::GameObject& buildEnemy(Builder& b, engine::GameObject& parent, const EnemyDef& e, bool active,
                               engine::GameObject& player);

} // namespace content::gameplay
