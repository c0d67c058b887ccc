#pragma once
// Scene volumes and switches that report to the objective tracker, and the waypoint of scripted enemy runs.
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"

#include <string>

namespace level {

// Reports progress the first time a collider of an object tagged `tagGame` enters it, then removes itself.
class Progressed : public engine::Component {
public:
    engine::Ref<engine::GameObject> Camera; // optional: switched off on the report
    std::string tagGame = "Player";
    bool firsttime = true;

    void onTriggerEnter(engine::Collider& other) override;
};

// Switching its object on hides the gameplay HUD and reports progress 3 s (scaled) later.
class WaitProgress : public engine::Component {
public:
    void onEnable() override;
    // The delayed report.
    void ReportProgress();
};

// Sends the scripted enemy that runs into it on to `nextDestination`.
class WaypointReached : public engine::Component {
public:
    engine::Ref<engine::GameObject> nextDestination;
    bool isLastPoint = false; // kept for the level data; it changes nothing
    engine::Ref<engine::GameObject> enemy; // the first "Enemy" found at start

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
};

} // namespace level
