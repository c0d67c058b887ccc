#pragma once
// Calls into components of subsystems that this code does not include (the ad manager, the animal's trigger
// component), made through the operations table by their registered type name. A component that is not in
// the scene counts as absent, as the game's "if it exists" checks expect; a type name that is not registered
// at all counts as absent too but is logged once, and a name or argument list that does not fit the
// registered operation is still an OperationError.
#include "engine/values.h"

#include <string_view>
#include <vector>

namespace engine {
class Component;
class Engine;
class GameObject;
} // namespace engine

namespace level {

// The first component on `object` registered as `typeName`, or nullptr.
engine::Component* componentNamed(const engine::GameObject& object, std::string_view typeName);
// The first live component registered as `typeName` in the loaded scenes, or nullptr.
engine::Component* liveComponentNamed(engine::Engine& engine, std::string_view typeName);
// Runs `op` on the first live `typeName` when there is one; returns whether it ran.
bool callIfPresent(engine::Engine& engine, std::string_view typeName, std::string_view op,
                   const std::vector<engine::Value>& args = {});

} // namespace level
