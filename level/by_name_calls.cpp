/*
 * Finds components by the name their type carries in the operations table and runs operations on
 * them by name. Both searches walk a list of components and stop at the first match, so with
 * duplicates only one is reached.
 */
#include "level/by_name_calls.h"

#include "engine/engine.h"

namespace level {

engine::Component* componentNamed(const engine::GameObject& object, std::string_view typeName) {
    const auto& ops = object.engine().operations();
    for (auto* c : object.getComponents<engine::Component>())
        if (ops.typeNameOf(*c) == typeName) return c;
    return nullptr;
}

engine::Component* liveComponentNamed(engine::Engine& engine, std::string_view typeName) {
    // An unregistered type cannot have instances the table could call; the table logs the name once.
    if (!engine.operations().expectType(typeName)) return nullptr;
    for (auto* c : engine.findObjectsOfType<engine::Component>())
        if (engine.operations().typeNameOf(*c) == typeName) return c;
    return nullptr;
}

bool callIfPresent(engine::Engine& engine, std::string_view typeName, std::string_view op,
                   const std::vector<engine::Value>& args) {
    engine::Component* target = liveComponentNamed(engine, typeName);
    // A missing target returns before op and args are used, so a misspelt operation shows only
    // once a target exists.
    if (!target) return false;
    engine.operations().callOn(*target, op, args);
    return true;
}

} // namespace level
