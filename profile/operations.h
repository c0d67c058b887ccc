#pragma once
namespace engine {
class Operations;
}

namespace profile {

// Registers the profile's static operations and the audio service's operations.
void registerOperations(engine::Operations& ops);

} // namespace profile
