#pragma once
#include "engine/operations.h"

namespace promo {

// The promotion components' operations, reachable by buttons, delayed calls and the driver.
void registerOperations(engine::Operations& ops);

} // namespace promo
