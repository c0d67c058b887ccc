// The referee of an autoplay session: reaches each level through the menus (app/autoplay_menus.h), lets the
// bot play it, reads the result screen, leaves through its buttons and keeps the table. It watches the
// game's state to judge progress and to count kills and coins, and acts on the game only by clicks.
#include "app/autoplay.h"

#include "app/autoplay_ads.h"
#include "app/autoplay_bot.h"
#include "app/autoplay_menus.h"
#include "app/modes.h"
#include "app/record.h"
#include "app/throwaway_dir.h"
#include "content/game_content.h"
#include "content/gameplay_scene.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "engine/scene.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "level/tower_option.h"
#include "platform/npc/enemy_ai.h"
#include "profile/prefs_manager.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <system_error>

namespace app {

using profile::PrefsManager;

namespace {

constexpr int kNotSaved = 3;
constexpr int kCheckEvery = 10; // frames between two looks at the progress and the screens (and menu clicks)

// The names must stay within the ten characters that header() and line() give the result column;
// "completed" takes nine.
std::string outcomeName(Outcome o) {
    switch (o) {
    case Outcome::Completed: return "completed";
    case Outcome::Failed: return "failed";
    case Outcome::TimeUp: return "time up";
    case Outcome::Stuck: return "stuck";
    }
    return "?";
}

std::string plural(long n, std::string_view word) {
    return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s");
}

class Session {
public:
    Session(engine::Engine& engine, const Options& options, std::ostream& out, const AutoplayLimits& limits)
        : engine_(engine), options_(options), out_(out), limits_(limits), screen_(engine),
          bot_(engine, screen_, options.seed, options.logLevel == engine::LogLevel::Debug),
          pilot_(engine, screen_, limits.videoSeconds), guard_(limits.stuckSeconds), ads_(engine) {
        engine_.scenes().addLoadedListener([this](engine::Scene&, engine::LoadSceneMode) { ++loads_; });
    }

    ResultTable play() {
        // The bot never needs the internet: HTTP reaches this machine alone, so promotion placements pointed at
        // the real servers fail at once instead of waiting on them (a local server given by --settings works).
        engine_.service<engine::Http>().setLoopbackOnly(true);
        {
            const auto boot = engine_.gameCode();
            content::boot(engine_, contentSources(options_));
        }
        // The bot plays the game, not the network: the device stays online, so no blocker freezes a run.
        engine_.service<engine::Application>().setInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        runFrame();
        // The splash hands over to the menu by itself, as it does for a player.
        if (!waitFor([&] { return engine_.scenes().activeScene().name() == content::kMenuSceneName; },
                     limits_.splashSeconds)) {
            out_ << "the splash did not hand over to " << content::kMenuSceneName << "\n" << std::flush;
            return std::move(table_);
        }
        out_ << ResultTable::header() << std::flush;
        if (options_.freeMode) {
            record(playOne(0, 1));
        } else {
            for (int level = options_.levels.first; level <= options_.levels.last && !engine_.quitRequested();
                 ++level) {
                for (int attempt = 1; attempt <= options_.attempts; ++attempt) {
                    const LevelRow row = playOne(level, attempt);
                    const bool won = row.outcome == Outcome::Completed;
                    record(row);
                    if (won || engine_.quitRequested()) break;
                }
            }
        }
        out_ << table_.summary() << "\n" << std::flush;
        return std::move(table_);
    }

private:
    // This clock goes on while the game's time scale is zero, as on the statement, so waits and
    // limits still run out there.
    double clock() const { return engine_.time().realtimeSinceStartup(); }
    bool inGamePlay() const { return engine_.scenes().activeScene().name() == content::kGamePlaySceneName; }

    void record(const LevelRow& row) {
        out_ << ResultTable::line(row) << "\n" << std::flush;
        table_.add(row);
    }

    void runFrame() {
        if (limits_.frame) limits_.frame(limits_.dt);
        else engine_.frame(limits_.dt);
    }

    // A player plays nothing while an ad covers the game.
    void frame() {
        if (ads_.inTheWay()) bot_.waitOut("watching an ad");
        else bot_.beforeFrame();
        runFrame();
    }

    // Frames until no ad covers the screen (bounded), before a click a player could not make through one.
    void waitOutAds() {
        waitFor([&] { return !ads_.inTheWay(); }, limits_.screenSeconds);
    }

    // Frames (the bot idle) until `done` holds or `seconds` pass; whether it held.
    template <class F>
    bool waitFor(F&& done, double seconds) {
        const double until = clock() + seconds;
        while (!done()) {
            if (clock() >= until || engine_.quitRequested()) return false;
            runFrame();
        }
        return true;
    }

    struct NotStarted {
        Outcome outcome;
        std::string reason;
    };

    // Reaches the gameplay scene of `level` (0: free mode) as a player does: a replay from the result screen
    // has loaded it already; otherwise through the menus, from wherever they stand.
    std::optional<NotStarted> startLevel(int level) {
        if (inGamePlay()) {
            if (loads_ != loadsAtLeave_) return std::nullopt;
            return NotStarted{Outcome::Stuck, "the last level's scene was never left"};
        }
        pilot_.begin(level);
        const double until = clock() + limits_.menuSeconds;
        for (long frames = 0; !inGamePlay(); ++frames) {
            if (clock() >= until || engine_.quitRequested())
                return NotStarted{Outcome::Stuck, fmt::format("the menus did not lead to {} in {:.0f} s, last {}",
                                                              level == 0 ? "free mode" : fmt::format("level {}", level),
                                                              limits_.menuSeconds, pilot_.doing())};
            if (frames % kCheckEvery == 0 && !ads_.inTheWay() && pilot_.step(clock()) == MenuPilot::Status::Locked)
                return NotStarted{Outcome::Failed, pilot_.reason()};
            runFrame();
        }
        return std::nullopt;
    }

    // Kills, coins and objectives as they stand: any change is progress. Enemies' lost health counts too,
    // so a long fight is not taken for a stuck level.
    std::uint64_t progressMark() {
        std::uint64_t mark = static_cast<std::uint64_t>(kills_) * 1'000'003u;
        for (const auto& ref : enemies_) {
            if (platform::npc::EnemyAi* ai = ref.get()) {
                // insert() reports true only the first time a pointer goes in, so a body that lies
                // dead through many looks counts as one kill.
                if (ai->isDead() && dead_.insert(ai).second) ++kills_;
                // The clamp matters because converting a negative float to an unsigned type is
                // undefined. Fractions of each enemy's loss are dropped, so going from 12.2 to
                // 12.7 health lost is no change.
                mark += static_cast<std::uint64_t>(std::max(0.0f, ai->maxHealth() - ai->currentHealth()));
            }
        }
        // Multiplying by 31 before each addition makes position count: 5 then 3 gives 158, while 3
        // then 5 gives 98. A plain sum would miss one value rising as another falls. Overflow
        // wraps, which is well defined for unsigned numbers.
        mark = mark * 31 + static_cast<std::uint64_t>(kills_);
        if (auto manager = level::LevelManger::Instance()) mark = mark * 31 + static_cast<std::uint32_t>(manager->coinsCounter);
        // Doubling Progress leaves the lowest place for Started: progress 3 gives 6 before the
        // objective starts and 7 after, so the start alone counts as progress.
        if (auto tracker = level::ObjectiveHandler::Instance())
            mark = (mark * 31 + static_cast<std::uint32_t>(tracker->Progress) * 2 + (tracker->Started ? 1 : 0)) * 31 +
                   static_cast<std::uint32_t>(tracker->Enemies);
        for (const auto& ref : towers_)
            if (const level::TowerOption* tower = ref.get()) mark = mark * 31 + static_cast<std::uint32_t>(tower->hitCount + 1);
        mark = mark * 31 + static_cast<std::uint32_t>(PrefsManager::GetCoinsValue());
        return mark;
    }

    // Where a level stood when it was given up, for whoever fixes it: the objective and what the bot did.
    std::string whereAbouts() const {
        std::string s;
        if (auto tracker = level::ObjectiveHandler::Instance(); tracker && tracker->Started) {
            const auto& all = tracker->CurrentObjectives;
            const int at = tracker->Progress;
            s = fmt::format("at objective {} of {}", at + 1, all.size());
            if (at >= 0 && static_cast<std::size_t>(at) < all.size())
                s += fmt::format(" ({})", content::objectiveTypeName(all[static_cast<std::size_t>(at)].type));
            s += ", ";
        }
        return s + "while " + bot_.doing();
    }

    int coinsPicked() const {
        // Free mode is measured by the growth of the profile's balance, so coinsAtStart_ must be
        // set before the run. A level has its own counter, which has to be read before its scene
        // is left.
        if (options_.freeMode) return PrefsManager::GetCoinsValue() - coinsAtStart_;
        auto manager = level::LevelManger::Instance();
        return manager ? manager->coinsCounter : 0;
    }

    LevelRow playOne(int level, int attempt) {
        LevelRow row;
        row.level = options_.freeMode ? "free" : std::to_string(level);
        row.attempt = attempt;
        const auto wallStart = std::chrono::steady_clock::now();
        const double start = clock();
        auto finish = [&](Outcome outcome, std::string reason) {
            row.outcome = outcome;
            row.reason = std::move(reason);
            row.gameSeconds = clock() - start;
            row.kills = kills_;
            row.coins = coinsPicked();
            row.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
            return row;
        };

        coinsAtStart_ = PrefsManager::GetCoinsValue();
        kills_ = 0;
        if (auto refused = startLevel(options_.freeMode ? 0 : level)) {
            loadsAtLeave_ = loads_;
            return finish(refused->outcome, std::move(refused->reason));
        }
        screen_.rescan();
        bot_.sceneStarted();
        enemies_.clear();
        dead_.clear();
        kills_ = 0;
        // The enemies and towers of the level being played (its root, or the free world, is switched on);
        // those of later objectives wait switched off below it.
        towers_.clear();
        for (engine::Scene* scene : engine_.scenes().loadedScenes())
            for (const auto& o : scene->objects()) {
                if (o->destroyed() || !o->transform().root().gameObject().activeSelf()) continue;
                for (auto* ai : o->getComponents<platform::npc::EnemyAi>()) enemies_.emplace_back(*ai);
                if (auto* tower = o->getComponent<level::TowerOption>()) towers_.emplace_back(*tower);
            }
        // The menus had their own limit; the level's runs from its arrival.
        const double arrived = clock();
        guard_.reset(arrived, progressMark());

        Outcome outcome = Outcome::Stuck;
        std::string reason;
        for (long frames = 0;; ++frames) {
            frame();
            if (frames % kCheckEvery != 0) continue;
            if (engine_.quitRequested()) {
                reason = "the game quit";
                break;
            }
            if (!inGamePlay()) {
                reason = "the level was left without a result screen";
                break;
            }
            if (screen_.shown("levelFailMenu")) {
                outcome = Outcome::Failed;
                reason = screen_.text("LevelfailSetment");
                if (screen_.shown("levelCompleteMenu")) reason = "the failed screen came over the complete screen: " + reason;
                break;
            }
            if (screen_.shown("levelCompleteMenu")) {
                outcome = Outcome::Completed;
                break;
            }
            if (screen_.shown("timeupsDialog")) {
                outcome = Outcome::TimeUp;
                break;
            }
            // A free run ends on its own countdown; with everything hunted, waiting for it is no fault.
            if (guard_.stalled(clock(), progressMark()) && !options_.freeMode) {
                reason = fmt::format("no progress for {:.0f} s {}", guard_.patience(), whereAbouts());
                break;
            }
            if (clock() - arrived > limits_.levelSeconds) {
                reason = fmt::format("not done after {:.0f} s {}", limits_.levelSeconds, whereAbouts());
                break;
            }
        }
        progressMark(); // the last kills
        if (outcome == Outcome::Completed) {
            // The pay-out counts up before its buttons appear.
            const bool settled = waitFor(
                [&] { return screen_.shown("AllButton") || screen_.shown("homeButton") || screen_.shown("levelFailMenu"); },
                limits_.screenSeconds);
            if (screen_.shown("levelFailMenu")) {
                // A failure reported after the last objective still shows its screen, over the pay-out.
                outcome = Outcome::Failed;
                reason = "the failed screen came over the complete screen: " + screen_.text("LevelfailSetment");
            } else if (!settled) {
                outcome = Outcome::Stuck;
                reason = "the complete screen showed no buttons";
            }
        }
        row = finish(outcome, reason);
        leave(outcome, level, attempt);
        return row;
    }

    // Leaves through the result screen as a player would: the next level, a replay, or the menu.
    void leave(Outcome outcome, int level, int attempt) {
        waitOutAds();
        loadsAtLeave_ = loads_;
        const bool lastChosen = options_.freeMode || level >= options_.levels.last;
        bool clicked = false;
        if (outcome == Outcome::Completed) {
            clicked = (!lastChosen && screen_.click("NextButtonEvent")) || screen_.click("RedirectToHome") ||
                      screen_.click("RedirectHome");
        } else if (outcome == Outcome::Failed && attempt < options_.attempts) {
            clicked = screen_.click("ReplayButtonEvent");
        } else if (outcome == Outcome::Stuck && inGamePlay()) {
            // Out through the pause menu.
            if (screen_.click("ShowPauseMenu")) waitFor([&] { return screen_.shown("pauseMenu") != nullptr; }, 1.0);
            clicked = attempt < options_.attempts ? screen_.click("ReplayButtonEvent") : screen_.click("RedirectHome");
        } else if (inGamePlay()) {
            clicked = screen_.click("RedirectHome");
        }
        if (clicked) waitFor([&] { return loads_ != loadsAtLeave_; }, limits_.screenSeconds);
        if (loads_ == loadsAtLeave_ && inGamePlay()) {
            // Nothing on screen leads out: start over from the menu, as a player restarting the game would.
            engine_.scenes().loadScene(std::string(content::kMenuSceneName));
            waitFor([&] { return !inGamePlay(); }, limits_.screenSeconds);
            loadsAtLeave_ = loads_;
        }
    }

    engine::Engine& engine_;
    const Options& options_;
    std::ostream& out_;
    AutoplayLimits limits_;
    Screen screen_;
    Bot bot_;
    MenuPilot pilot_;
    ProgressGuard guard_;
    ResultTable table_;
    long loads_ = 0;
    long loadsAtLeave_ = 0;
    std::vector<engine::Ref<platform::npc::EnemyAi>> enemies_;
    std::set<const platform::npc::EnemyAi*> dead_;
    AdViewer ads_;
    std::vector<engine::Ref<level::TowerOption>> towers_; // their hits count as progress
    int kills_ = 0;
    int coinsAtStart_ = 0;
};

} // namespace

// --- ResultTable --------------------------------------------------------------------------------------------

std::string ResultTable::header() { return fmt::format("{:<6} {:<10} {:>8} {:>6} {:>6} {:>9}\n", "level", "result", "game s", "kills", "coins", "wall ms"); }

// The second attempt at level 7 is shown as "7#2". The reason comes last because its length
// varies, and the caller adds the line break, whereas header() brings its own.
std::string ResultTable::line(const LevelRow& row) {
    std::string level = row.level;
    if (row.attempt > 1) level += fmt::format("#{}", row.attempt);
    std::string s = fmt::format("{:<6} {:<10} {:>8.1f} {:>6} {:>6} {:>9.0f}", level, outcomeName(row.outcome),
                                row.gameSeconds, row.kills, row.coins, row.wallMs);
    if (!row.reason.empty()) s += "  " + row.reason;
    return s;
}

void ResultTable::add(LevelRow row) { rows_.push_back(std::move(row)); }

// The pointers lead into rows_, so they hold only until the next add().
std::vector<const LevelRow*> ResultTable::finals() const {
    std::vector<const LevelRow*> out;
    for (const auto& row : rows_) {
        // Only neighbouring rows are merged, which is enough because the attempts at a level are
        // played back to back. Rows 3, 3 and 4 give the second 3 and the 4.
        if (!out.empty() && out.back()->level == row.level) out.back() = &row;
        else out.push_back(&row);
    }
    return out;
}

double ResultTable::gameSeconds() const {
    double s = 0;
    for (const auto& row : rows_) s += row.gameSeconds;
    return s;
}

double ResultTable::wallMs() const {
    double s = 0;
    for (const auto& row : rows_) s += row.wallMs;
    return s;
}

// If five levels were asked for and the game quit after three, the sizes differ and the answer is
// false even with three wins.
bool ResultTable::allWon(int chosen) const {
    const auto last = finals();
    if (static_cast<int>(last.size()) != chosen) return false;
    for (const LevelRow* row : last) {
        // A free run has no complete screen: reaching its time-up screen with coins earned is the
        // win. summary() applies the same rule, so change both together or the printed verdict and
        // the exit code will disagree.
        const bool won = row->level == "free" ? row->outcome == Outcome::TimeUp && row->coins > 0
                                              : row->outcome == Outcome::Completed;
        if (!won) return false;
    }
    return true;
}

std::string ResultTable::summary() const {
    const auto last = finals();
    int won = 0, kills = 0, coins = 0;
    std::string lost;
    for (const LevelRow* row : last) {
        const bool ok = row->level == "free" ? row->outcome == Outcome::TimeUp && row->coins > 0
                                             : row->outcome == Outcome::Completed;
        if (ok) ++won;
        else lost += (lost.empty() ? "" : ", ") + row->level;
    }
    // Wins are judged on the final attempts, but kills, coins and times add up over all attempts,
    // failed ones included.
    for (const auto& row : rows_) {
        kills += row.kills;
        coins += row.coins;
    }
    // The sum of the rows' wall times, which leaves out booting, the splash and leaving a level.
    // 120 s of game time in 2 s is shown as 60x, and a zero wall time gives 0x instead of a
    // division by zero.
    const double wall = wallMs() / 1000.0;
    std::string s = fmt::format("autoplay: {} of {} won", won, plural(static_cast<long>(last.size()), "level"));
    if (!lost.empty()) s += " (not won: " + lost + ")";
    s += fmt::format("; {} over {}; {:.1f} s of game time in {:.2f} s of wall time ({:.0f}x); {}, {}",
                     plural(static_cast<long>(rows_.size()), "run"), plural(static_cast<long>(last.size()), "level"),
                     gameSeconds(), wall, wall > 0 ? gameSeconds() / wall : 0.0, plural(kills, "kill"),
                     plural(coins, "coin"));
    return s;
}

// --- ProgressGuard ------------------------------------------------------------------------------------------

void ProgressGuard::reset(double now, std::uint64_t mark) {
    since_ = now;
    mark_ = mark;
}

bool ProgressGuard::stalled(double now, std::uint64_t mark) {
    // Any difference restarts the wait, even a mark that went down. With a patience of 120 and the
    // last change at 30, the answer turns true at 150.
    if (mark != mark_) reset(now, mark);
    return now - since_ >= patience_;
}

// --- entry points -------------------------------------------------------------------------------------------

ResultTable playAutoplay(engine::Engine& engine, const Options& options, std::ostream& out,
                         const AutoplayLimits& limits) {
    Session session(engine, options, out, limits);
    return session.play();
}

int runAutoplay(const Options& options, std::ostream& out, std::ostream& err, const AutoplayLimits& limits) {
    std::unique_ptr<ThrowawayDir> throwaway;
    engine::EngineConfig config;
    config.dataDir = options.dataDir;
    if (!options.dataDirGiven) {
        throwaway = std::make_unique<ThrowawayDir>("pounce-autoplay-");
        if (throwaway->path().empty()) {
            err << "pounce: cannot make a throwaway data directory for autoplay; give --data-dir DIR\n";
            return kStartupFailed;
        }
        config.dataDir = throwaway->path();
    }
    config.seed = options.seed;
    config.echoLevel = options.logLevel;
    config.offline = options.offline;
    std::unique_ptr<engine::Engine> engine;
    try {
        engine = std::make_unique<engine::Engine>(std::move(config));
    } catch (const engine::StartupError& e) {
        err << "pounce: cannot start: " << e.what() << "\n";
        return kStartupFailed;
    }
    // A bot's run repeats exactly, so that two runs of one seed can be compared and a recording replayed.
    makeDeterministic(*engine, kAutoplayClockStart);
    std::unique_ptr<RunWatcher> watcher;
    if (!options.recordFile.empty() || options.hashEvery > 0) {
        addGameHashParts(*engine);
        watcher = std::make_unique<RunWatcher>(*engine);
        watcher->printHashes(options.hashEvery, &err);
        std::string why;
        if (!options.recordFile.empty() &&
            !watcher->record(options.recordFile,
                             captureHeader(*engine, options, "autoplay", kAutoplayClockStart, options.hashEvery), &why)) {
            err << "pounce: autoplay: --record: " << why << "\n";
            return kStartupFailed;
        }
    }
    try {
        const ResultTable table = playAutoplay(*engine, options, out, limits);
        const int chosen = options.freeMode ? 1 : options.levels.last - options.levels.first + 1;
        engine->quit();
        if (watcher) {
            if (std::string why; !watcher->finish(&why)) {
                err << "pounce: autoplay: --record: " << why << "\n";
                return kGameFailed;
            }
        }
        if (!out) return kGameFailed;
        engine::Prefs& store = engine->prefs();
        if (!store.retryPending()) {
            err << "pounce: " << store.pendingCount() << " changes to the profile store not saved: " << store.lastError()
                << "\n";
            return kNotSaved;
        }
        return table.allWon(chosen) ? 0 : kGameFailed;
    } catch (const std::exception& e) {
        err << "pounce: the game failed: " << e.what() << "\n";
        return kGameFailed;
    }
}

} // namespace app
