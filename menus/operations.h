#pragma once
namespace engine {
class Operations;
}

namespace menus {

// Registers the splash, loading-screen and connectivity components with their operations by name.
void registerOperations(engine::Operations& ops);

} // namespace menus
