/*
 * Plays the game through its driver with randomly chosen actions, to keep it writing until it is
 * killed. Commands pass through send(), which waits for one reply and throws Stopped when the run
 * is over, so the actions need no exit path of their own. reachMenu() prepares the ads and the
 * menu and has to come before play(), which then loops for good. An action that meets a missing
 * button gives up, and the next one loads the menu again if it needs it. Progress is read back
 * from the game's stored values, and a player with nothing left to buy or unlock is reset.
 */
#include "soak_script.h"

#include <algorithm>
#include <cstdint>

namespace soak {

namespace {

// Every wait is bounded: a driver reply comes within this much wall time or the game counts as hung.
constexpr std::chrono::milliseconds kHangAfter{60'000};
// levelEnd() plays levels 1 to this one and starts the player over once a higher one is open.
constexpr int kLastLevelOfFirstSet = 20;
constexpr int kAnimals = 10; // the roster's, content/data/animals.json
// Numbers that end the names of the quality buttons settings() clicks, such as SetGraphicQuality3.
constexpr int kQualities[] = {1, 3, 6};

// Gives the fallback for a missing entry, a value that is not an integer, or one outside the range
// of int: 3000000000 is not cut down to some other number.
int prefInt(const nlohmann::json& prefs, const std::string& key, int fallback) {
    const auto& value = field(field(prefs, key.c_str()), "value");
    if (!value.is_number_integer()) return fallback;
    const auto n = value.get<std::int64_t>();
    return n < INT32_MIN || n > INT32_MAX ? fallback : static_cast<int>(n);
}

} // namespace

// Never throws: a missing key, or a reply that is no object, gives a shared null. Calls can
// therefore be nested, and comparing the result with true is simply false. The reference points
// into reply and must not outlive it.
const nlohmann::json& field(const nlohmann::json& reply, const char* key) {
    static const nlohmann::json none;
    if (!reply.is_object()) return none;
    const auto it = reply.find(key);
    return it == reply.end() ? none : *it;
}

Script::Script(GameProcess& game, std::mt19937_64& random, PlayCounts& counts, GameProcess::Trigger trigger)
    : game_(game), random_(random), counts_(counts), trigger_(std::move(trigger)) {}

Script::Json Script::send(const Json& command) {
    std::string reply;
    const Outcome outcome = game_.request(command.dump(), reply, trigger_, kHangAfter);
    // Printed before the outcome is looked at, so the echo also shows the command during which the
    // game died.
    if (echo) *echo << "> " << command.dump() << "\n< " << reply.substr(0, 300) << "\n";
    if (outcome != Outcome::Replied) throw Stopped{outcome};
    // With exceptions switched off, text that does not parse gives a discarded value, which is no
    // object and so ends the run on the next line.
    Json parsed = Json::parse(reply, nullptr, false);
    if (!parsed.is_object()) throw Stopped{Outcome::Exited}; // the driver's promise is one JSON object a line
    // A refusal is only counted. The caller still gets the reply and decides whether to go on.
    if (field(parsed, "ok") != true) ++counts_.failedSteps;
    return parsed;
}

bool Script::click(const std::string& name) { return field(send({{"cmd", "click"}, {"name", name}}), "ok") == true; }

bool Script::shown(const std::string& name) {
    return field(send({{"cmd", "object"}, {"name", name}}), "activeInHierarchy") == true;
}

// The timeout belongs to the driver's own wait; the wall-clock limit in send() still applies on
// top. Running out of time gives false, not an exception.
bool Script::until(const Json& condition, double timeout) {
    Json command = condition;
    command["cmd"] = "until";
    command["timeout"] = timeout;
    const Json reply = send(command);
    if (field(reply, "reached") != true) {
        ++counts_.failedSteps;
        return false;
    }
    return true;
}

// field() points into the temporary reply. Returning by value copies the member before that reply
// is destroyed.
Script::Json Script::prefs() { return field(send({{"cmd", "prefs"}}), "prefs"); }

void Script::addAction(std::function<void(Script&)> action, int weight) { extra_.emplace_back(std::move(action), weight); }

void Script::reachMenu() {
    send({{"cmd", "device"}, {"reachable", true}});
    // Screen ads would stand between the script and the menus; rewarded videos answer at once and play out.
    for (const char* network : {"ironsource", "admob"}) {
        send({{"cmd", "ads"}, {"network", network}, {"format", "interstitial"}, {"fill", false}});
        send({{"cmd", "ads"}, {"network", network}, {"format", "rewarded"}, {"fill", true}, {"latency", 0.2},
              {"outcome", "complete"}});
    }
    send({{"cmd", "ads"}, {"network", "admob"}, {"format", "app_open"}, {"fill", false}});
    send({{"cmd", "ads"}, {"network", "admob"}, {"format", "rewarded_interstitial"}, {"fill", false}});
    until({{"scene", "MenuScene"}}, 30);
    send({{"cmd", "step"}, {"frames", 2}});
    // The dialog is accepted only if it is up, since a click on a missing button would count as a
    // failed step.
    if (shown("PrivacyDialog")) click("AcceptPolicy");
}

void Script::toMenu() {
    // Loads the scene directly, so an action can start from wherever the one before it gave up.
    send({{"cmd", "load"}, {"scene", "MenuScene"}});
    send({{"cmd", "step"}, {"frames", 2}});
    if (shown("PrivacyDialog")) click("AcceptPolicy");
}

void Script::play() {
    using Action = void (Script::*)();
    const std::pair<Action, int> own[] = {{&Script::settings, 2}, {&Script::purchase, 2}, {&Script::reward, 2},
                                          {&Script::levelEnd, 3}, {&Script::marker, 2},
                                          {&Script::promoPage, 1}};
    // The built-in weights add up to 12; added actions extend the range, which makes each built-in
    // one rarer.
    int total = 0;
    for (const auto& [action, weight] : own) total += weight;
    for (const auto& [action, weight] : extra_) total += weight;
    for (;;) {
        // Weights are taken off the pick until it drops below zero. A pick of 5 goes to 3 after
        // settings, 1 after purchase and -1 at reward, so reward runs. done stops the subtraction,
        // in the second loop too, so one action runs per round.
        int pick = std::uniform_int_distribution<int>(0, total - 1)(random_);
        bool done = false;
        for (const auto& [action, weight] : own)
            if (!done && (pick -= weight) < 0) {
                (this->*action)();
                done = true;
            }
        for (const auto& [action, weight] : extra_)
            if (!done && (pick -= weight) < 0) {
                action(*this);
                done = true;
            }
    }
}

void Script::marker() {
    // Raised before sending, because a kill may come after the write but before the answer, and
    // the file may then hold this number.
    const std::int64_t mark = ++lastMarkSent;
    const Json reply = send({{"cmd", "set_prefs"}, {"prefs", {{"SoakMark", {{"type", "int"}, {"value", mark}}}}}});
    if (field(reply, "ok") == true) {
        lastMarkAcknowledged = mark;
        ++counts_.markers;
    }
}

// The more-apps page shows from the promotion cache, which the game refreshes at its start.
void Script::promoPage() {
    toMenu();
    if (!click("MoreGamesEvent")) return;
    send({{"cmd", "step"}, {"frames", 10}});
    ++counts_.promoPages;
}

void Script::settings() {
    toMenu();
    if (!click("ShowSettingsPanel")) return;
    const int quality = kQualities[std::uniform_int_distribution<int>(0, 2)(random_)];
    const bool qualitySet = click("SetGraphicQuality" + std::to_string(quality));
    const bool soundSet = click(std::bernoulli_distribution(0.5)(random_) ? "MuteEvent" : "UnMuteEvent");
    click("BackfromSettingPannel");
    // Adds 0, 1 or 2, one for each click that was accepted.
    counts_.settings += qualitySet + soundSet;
}

// A player starting over: animals locked again, the first level, coins to spend. Keeps purchases and
// unlocks coming however long the soak runs.
void Script::freshPlayer() {
    Json values = Json::object();
    // Starts at 1, so player0 keeps its value; it is also the animal selected below.
    for (int n = 1; n < kAnimals; ++n) values["player" + std::to_string(n)] = {{"type", "int"}, {"value", 0}};
    values["SELECTEDPlayer"] = {{"type", "int"}, {"value", 0}};
    values["UNLOCKLEVEL"] = {{"type", "int"}, {"value", 1}};
    values["LEVEL"] = {{"type", "int"}, {"value", 1}};
    // Well above the 2000 coins purchase() asks for, so a reset player can go straight on buying.
    values["COINSEARNED"] = {{"type", "int"}, {"value", 30000}};
    if (field(send({{"cmd", "set_prefs"}, {"prefs", values}}), "ok") == true) ++counts_.markers;
}

// Each click needs the page opened by the one before, so the chain stops at the first refusal.
bool Script::chooseLevel(int level) {
    return click("PlayButtonClick") && click("ModeSelection") && click("ChallangeMode0") &&
           click(std::to_string(level)) && shown("dogSelectionCanvas");
}

void Script::purchase() {
    const Json before = prefs();
    int locked = 0;
    // A missing entry reads as 0 and counts as locked.
    for (int n = 1; n < kAnimals; ++n) locked += prefInt(before, "player" + std::to_string(n), 0) != 1;
    if (locked == 0 || prefInt(before, "COINSEARNED", 0) < 2000) return freshPlayer();
    toMenu();
    if (!chooseLevel(1)) return;
    // A random start, then on to the first animal for sale.
    const int steps = std::uniform_int_distribution<int>(0, kAnimals - 1)(random_);
    for (int i = 0; i < steps; ++i) click("nextBtn");
    bool forSale = shown("unlockPlayerButton");
    // At most one more round of the roster, so the search ends even if no animal is for sale.
    for (int i = 0; i < kAnimals && !forSale; ++i) forSale = click("nextBtn") && shown("unlockPlayerButton");
    if (!forSale) return freshPlayer(); // nothing left to buy that the game offers
    if (!click("unlockPlayerButton")) return;
    if (shown("successPannel")) ++counts_.purchases;
}

void Script::reward() {
    toMenu();
    if (shown("DailyReward") && click("Claim")) ++counts_.rewards;
    if (!click("OpenStore")) return;
    const int offer = std::uniform_int_distribution<int>(0, 1)(random_);
    const std::string key = "GetWatchVideo" + std::to_string(offer);
    const Json before = prefs();
    if (!click("ShowRewardedAd" + std::to_string(offer))) return;
    // Polls once per simulated second, up to eight, as the reward arrives only after the video.
    // Either offer may show itself in its own counter or in the coins, so a change in one of them
    // is enough.
    for (int second = 0; second < 8; ++second) {
        send({{"cmd", "advance"}, {"seconds", 1}});
        const Json after = prefs();
        if (prefInt(after, key, 0) != prefInt(before, key, 0) ||
            prefInt(after, "COINSEARNED", 0) != prefInt(before, "COINSEARNED", 0)) {
            ++counts_.rewards;
            return;
        }
    }
    ++counts_.failedSteps;
}

void Script::levelEnd() {
    const Json before = prefs();
    // A missing or too small value becomes 1, which keeps the range of the draw below valid.
    const int open = std::clamp(prefInt(before, "UNLOCKLEVEL", 1), 1, kLastLevelOfFirstSet);
    if (prefInt(before, "UNLOCKLEVEL", 1) > kLastLevelOfFirstSet) return freshPlayer();
    // Mostly the newest open level, otherwise any open one: with 5 open, level 5 comes up in 70%
    // of the draws plus a fifth of the rest, 76% in all.
    const int level = std::bernoulli_distribution(0.7)(random_) ? open : std::uniform_int_distribution<int>(1, open)(random_);
    toMenu();
    if (!chooseLevel(level)) return;
    // The selection opens on the animal chosen last, which a fresh player may no longer own.
    bool playable = shown("Play");
    for (int i = 0; i < kAnimals && !playable; ++i) playable = click("nextBtn") && shown("Play");
    if (!playable || !click("Play")) return;
    if (!until({{"scene", "GamePlay"}}, 30)) return;
    if (!until({{"active", "ObjectivePanelMain"}}, 20)) return;
    click("DisableObjectivePanel");
    send({{"cmd", "step"}});
    // One level in five is lost on purpose, so that the failure path is played too.
    if (std::bernoulli_distribution(0.2)(random_)) {
        send({{"cmd", "call"}, {"op", "UIManagerObject.ShowLevelFailAfter"}, {"args", {0.5, "Soak"}}});
        if (!until({{"active", "levelFailMenu"}}, 10)) return;
        click("RedirectHome");
    } else {
        // An explicit empty array, because empty braces would be sent as null.
        send({{"cmd", "call"}, {"op", "LevelManger.CallLevelComplete"}, {"args", Json::array()}});
        if (!until({{"active", "AllButton"}}, 20)) return;
        if (std::bernoulli_distribution(0.4)(random_)) {
            // Read before the click, so that only coins from the doubled reward count as a gain.
            const int coins = prefInt(prefs(), "COINSEARNED", 0);
            if (click("DoubleRewardBtn")) {
                send({{"cmd", "advance"}, {"seconds", 5}});
                if (prefInt(prefs(), "COINSEARNED", 0) > coins) ++counts_.rewards;
            }
        }
        click("NextButtonEvent");
    }
    if (!until({{"scene", "MenuScene"}}, 30)) return;
    send({{"cmd", "step"}});
    ++counts_.levelEnds;
    // Compared with the values from before the level, so replaying an old level without opening a
    // new one adds no unlock.
    if (prefInt(prefs(), "UNLOCKLEVEL", 1) > prefInt(before, "UNLOCKLEVEL", 1)) ++counts_.unlocks;
}

} // namespace soak
