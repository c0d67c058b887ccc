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

// What the level designer set on an enemy, a prop or a volume beyond what its components hold.
class EntityData : public engine::Component {
public:
    std::string id;
    std::string kind;
    float attackingDistance = 12.0f; // enemies: where the pounce fires
    bool isRabbit = false;           // enemies: the death counts for nothing
    bool isEatAtEnd = false;         // enemies: the body stays as an eating spot
    int hitCount = 2;                // towers
    int animal = -1;                 // try-animal volumes: the animal offered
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

// What the canvas holds for the controllers made after it.
struct HudLinks {
    engine::Ref<level::UIManagerObject> hud;
    engine::Ref<engine::Text> coinAdd;
    engine::Ref<engine::GameObject> resetPlayer; // its button is bound once the level manager exists
};

// The HUD canvas with its controller, the result screens and the tableau; fills every field of the HUD and
// the display fields of the countdown and the objective tracker. `stopwatch` is the player's, whose text the
// complete event and screen carry.
HudLinks buildHud(Builder& b, level::TimeController& timer, level::ObjectiveHandler& tracker,
                  level::CounterUp& stopwatch);

struct World {
    std::vector<engine::Ref<engine::GameObject>> looks;  // EnvJungle, EnvCity, EnvSnow
    std::vector<engine::Ref<engine::GameObject>> levels; // inactive roots, index = level number - 1
    engine::Ref<engine::GameObject> freeWorld;
    std::vector<engine::Ref<engine::GameObject>> spawnPoints;
    std::vector<engine::Ref<engine::GameObject>> freeAnimals;
    engine::Ref<engine::GameObject> allCoins;
};

// The environments, the forty level roots and the free-mode world (active in free mode only).
World buildWorld(Builder& b, const GameData& data, bool freeMode);

} // namespace content::gameplay
