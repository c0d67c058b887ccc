#pragma once
// Scripted play through the driver, as a player would make the game write: purchases, unlocks, rewards
// from videos and the calendar, level ends, settings, and the soak's own marker writes. Each action starts
// from the main menu and gives up quietly when the game is not where it expected (a failed step is counted,
// not fatal): the soak is about what the store keeps, and any play that writes serves it.
#include "game_process.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>

namespace soak {

// `reply[key]`, or null when the reply has no such field: what the game sends is never trusted to be whole.
const nlohmann::json& field(const nlohmann::json& reply, const char* key);

// The game stopped answering: killed by the trigger, ended by itself or hung.
struct Stopped {
    Outcome outcome;
};

struct PlayCounts {
    long purchases = 0;       // animals bought with coins
    long unlocks = 0;         // levels opened by a level end
    long rewards = 0;         // videos watched for coins, calendar claims, doubled pay-outs
    long levelEnds = 0;       // complete or failed screens left for the menu
    long settings = 0;        // quality and sound changes
    long promoPages = 0;      // the more-apps page opened
    long markers = 0;         // the soak's own writes, answered saved
    long failedSteps = 0;     // commands the game refused (ok:false) or waits that timed out
};

class Script {
public:
    using Json = nlohmann::json;

    Script(GameProcess& game, std::mt19937_64& random, PlayCounts& counts, GameProcess::Trigger trigger);

    // One command; the reply, or Stopped thrown.
    Json send(const Json& command);
    // Soak marker writes: `SoakMark` counts up from lastMarkSent; the last value answered saved, the last
    // value sent (both carried over from the runs before by the caller).
    std::int64_t lastMarkAcknowledged = 0;
    std::int64_t lastMarkSent = 0;

    // From the boot to the main menu: network on, full-screen ads that do not cover the menus, the policy.
    void reachMenu();
    // Runs random actions until the game stops (throws Stopped).
    [[noreturn]] void play();

    // Extra actions (the promotion refresh, when a server is there), with their weight among the others.
    void addAction(std::function<void(Script&)> action, int weight);

    // Click helpers: whether the click was made.
    bool click(const std::string& name);
    bool shown(const std::string& name);
    bool until(const Json& condition, double timeout);
    Json prefs();
    void toMenu();
    std::mt19937_64& random() { return random_; }
    // Every command and the start of its reply go here too (nullptr: nowhere).
    std::ostream* echo = nullptr;
    PlayCounts& counts() { return counts_; }

private:
    void settings();
    void purchase();
    void reward();
    void levelEnd();
    void marker();
    void promoPage();
    void freshPlayer();
    bool chooseLevel(int level);

    GameProcess& game_;
    std::mt19937_64& random_;
    PlayCounts& counts_;
    GameProcess::Trigger trigger_;
    std::vector<std::pair<std::function<void(Script&)>, int>> extra_;
};

} // namespace soak
