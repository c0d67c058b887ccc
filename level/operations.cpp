#include "level/operations.h"

namespace level {

// Each binding sits beside its component; this is their one entry, so none calls another and nothing is
// registered twice.
void bindLevelManagerOperations(engine::Operations& ops); // level_manager.cpp
void bindTimerOperations(engine::Operations& ops);        // time_controller.cpp
void bindObjectiveOperations(engine::Operations& ops);    // objective_handler.cpp
void bindHudOperations(engine::Operations& ops);          // hud_operations.cpp
void bindLevelEndOperations(engine::Operations& ops);     // level_complete_script.cpp
void bindEnemyOperations(engine::Operations& ops);        // enemy_operations.cpp
void bindAttackOperations(engine::Operations& ops);       // start_elestic_attack.cpp
void bindTriggerOperations(engine::Operations& ops);        // trigger_object.cpp
void bindGuidanceOperations(engine::Operations& ops);       // level_guidance.cpp
void bindSceneComponentOperations(engine::Operations& ops); // scene_components.cpp
void bindSceneMotionOperations(engine::Operations& ops);    // scene_motion.cpp
void bindTutorialOperations(engine::Operations& ops);       // tutorials.cpp

void registerOperations(engine::Operations& ops) {
    bindLevelManagerOperations(ops);
    bindTimerOperations(ops);
    bindObjectiveOperations(ops);
    bindHudOperations(ops);
    bindLevelEndOperations(ops);
    bindEnemyOperations(ops);
    bindAttackOperations(ops);
    bindTriggerOperations(ops);
    bindGuidanceOperations(ops);
    bindSceneComponentOperations(ops);
    bindSceneMotionOperations(ops);
    bindTutorialOperations(ops);
}

} // namespace level
