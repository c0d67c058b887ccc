#pragma once
// The no-internet blocker. It lives for the whole run and, unless the A/B switch lets the game play without a
// network, checks the device's reachability every 10 s of real time (the first check 5 s after it starts).
// Offline, the game freezes behind PanelToShow and no check runs until the player presses Retry, which
// checks once 0.1 s later: still offline shows the panel again, online lifts it and the 10 s checks resume.
//
// The freeze restores the time scale it found (the Part's checks would set 1 on every online check, which
// would resume a paused game, a waiting statement or a pounce's slow motion behind the player's back).
#include "engine/engine.h"
#include "engine/routine.h"

#include <optional>

namespace menus {

enum class InternetConnection { Connected = 0, NotConnected = 1 };

class CheckInternet : public engine::Component {
public:
    // The blocker of this run: the last one that woke.
    static engine::Ref<CheckInternet> Instance();

    engine::Ref<engine::GameObject> PanelToShow;
    InternetConnection CurrentConnection = InternetConnection::Connected;
    float waitTime = 5.0f; // real seconds before the next check
    bool retryClicked = false;
    bool Running = false; // a check is pending

    void awake() override;
    void start() override;

    // The retry button of PanelToShow; ignored while a check is pending.
    void Retry();
    bool IsNetConnected() const { return CurrentConnection == InternetConnection::Connected; }
    // The engine timer of start(): the state found 5 s in.
    void RecordFirstConnection();

    static constexpr float kFirstRecord = 5.0f;
    static constexpr float kOnlineInterval = 10.0f;
    static constexpr float kRetryWait = 0.1f;

private:
    engine::Routine check();
    bool reachable() const;
    void block();
    void unblock();

    std::optional<float> frozenFrom_; // the time scale found when the game was frozen
};

} // namespace menus
