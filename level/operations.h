#pragma once
namespace engine {
class Operations;
}

namespace level {

// Registers every operation of the level library that buttons, delayed calls and the driver reach by name:
// the level manager and its sight check, the countdown and stopwatch, the objective tracker and its
// triggers, the HUD, the level intro, the level-complete screen, its pay-out and the achievements.
// Called once per engine.
void registerOperations(engine::Operations& ops);

} // namespace level
