#pragma once
namespace engine {
class Operations;
}

namespace rewards {

// Registers the operations of the analytics layer, the statistics bridge and the rewarded-video rewards.
void registerOperations(engine::Operations& ops);

} // namespace rewards
