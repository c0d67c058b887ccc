#pragma once
#include "engine/operations.h"

namespace ads {

// The ad components' operations, reachable by buttons, delayed calls, the driver and the other subsystems.
void registerOperations(engine::Operations& ops);

} // namespace ads
