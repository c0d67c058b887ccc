/*
 * Runs a coroutine that alternates a real-time wait with a reachability test and ends on the first
 * offline result. block() freezes the clock and shows the panel, and unblock() undoes both.
 * Running links them to the player: it stays true while the loop goes on and turns false in
 * block(), which is what lets Retry() start the loop again.
 */
#include "menus/check_internet.h"

#include "engine/application.h"
#include "level/by_name_calls.h"
#include "rewards/ab_test_controller.h"

namespace menus {

namespace {
struct Registered {
    engine::Ref<CheckInternet> instance;
};
} // namespace

engine::Ref<CheckInternet> CheckInternet::Instance() { return engine::Engine::current().statics<Registered>().instance; }

void CheckInternet::awake() {
    engine().statics<Registered>().instance = this;
    engine().scenes().dontDestroyOnLoad(gameObject());
}

void CheckInternet::start() {
    engine().time().setTimeScale(1.0f);
    if (rewards::ABTestController::NoNetPlayID() == 1) {
        stopAllRoutines();
        engine().log().debug("CheckInternet: the game plays without a network; no checks");
        return;
    }
    startRoutine(check());
    invoke("RecordFirstConnection", kFirstRecord);
}

void CheckInternet::RecordFirstConnection() {
    CurrentConnection = reachable() ? InternetConnection::Connected : InternetConnection::NotConnected;
}

bool CheckInternet::reachable() const {
    return engine().service<engine::Application>().internetReachability() != engine::NetworkReachability::NotReachable;
}

engine::Routine CheckInternet::check() {
    while (true) {
        Running = true;
        // Retry waits here while the time scale is 0, where a wait on the scaled clock would not
        // end.
        co_await engine::realSeconds(waitTime);
        if (!reachable()) {
            block();
            co_return; // the next check is the player's retry
        }
        unblock();
    }
}

void CheckInternet::block() {
    // Only the first freeze saves the scale. After a failed retry the clock already reads 0, and
    // saving that would make a game frozen at 0.5 come back at 0.
    if (!frozenFrom_) frozenFrom_ = engine().time().timeScale();
    engine().time().setTimeScale(0.0f);
    if (PanelToShow) PanelToShow->setActive(true);
    level::callIfPresent(engine(), "AdsMediatorManagerZR", "HideRectBanner");
    Running = false;
    if (CurrentConnection == InternetConnection::Connected) CurrentConnection = InternetConnection::NotConnected;
    retryClicked = false;
}

void CheckInternet::unblock() {
    Running = true;
    if (PanelToShow) PanelToShow->setActive(false);
    if (frozenFrom_) {
        engine().time().setTimeScale(*frozenFrom_);
        frozenFrom_.reset();
    }
    // A retry leaves waitTime at 0.1; without this reset the online checks would go on every 0.1
    // s.
    waitTime = kOnlineInterval;
    if (CurrentConnection == InternetConnection::NotConnected) {
        CurrentConnection = InternetConnection::Connected;
        retryClicked = false;
    }
}

void CheckInternet::Retry() {
    if (Running) return;
    retryClicked = true;
    waitTime = kRetryWait;
    startRoutine(check());
}

} // namespace menus
