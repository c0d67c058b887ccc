#pragma once
// What the attack, the enemies and the triggers need of a level's placing, checked once its fields have been
// read: a level that passes can be won by play, and nothing in it waits for a tag or a link that never comes.
#include "content/level_data.h"
#include "engine/json_reader.h"

namespace content {

// Throws engine::JsonFieldError through `place` (the level's entry), naming the field at fault.
void checkPlacement(const LevelDef& level, const engine::JsonPlace& place);

// Whether `point` lies inside the trigger volume `t` (its box stands on its position, turned by its yaw).
bool insideVolume(const TriggerDef& t, const engine::Vec3& point);

} // namespace content
