#pragma once
namespace engine {
class Operations;
}

namespace rewards {

// Registers the operations of the analytics layer and the statistics bridge.
void registerOperations(engine::Operations& ops);

} // namespace rewards
