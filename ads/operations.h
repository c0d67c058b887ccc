#pragma once
namespace engine {
class Operations;
}

namespace ads {

// Registers the operations of the ad managers, the app-open ads and the placements.
void registerOperations(engine::Operations& ops);

} // namespace ads
