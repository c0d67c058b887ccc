#pragma once
// `pounce autoplay`: the game played headless by a bot (app/autoplay_bot.h) from each chosen level's
// statement to its result screen, one progress line a level and a summary at the end. The bot plays with
// what a player has; this side is the referee: it reaches levels through the menus, watches for the result
// screens, and ends a level that makes no progress for a long time as a failure instead of hanging.
//
// Clocks: every figure in seconds is simulated time (frames of 1/60 s), what a player would sit through;
// the scaled game clock stands still on the statement and the result screens and crawls in slow motion.
#include "app/options.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace app {

// How one level (or the free-mode run) ended.
enum class Outcome { Completed, Failed, TimeUp, Stuck };

struct LevelRow {
    std::string level;   // "7", or "free"
    int attempt = 1;
    Outcome outcome = Outcome::Stuck;
    std::string reason;  // the fail screen's text, or why it was given up
    double gameSeconds = 0;
    int kills = 0;
    int coins = 0;       // picked up in a level; earned in free mode (the profile's balance went up by this)
    double wallMs = 0;
};

// The rows of a session, their printed lines and the verdict.
class ResultTable {
public:
    static std::string header();
    static std::string line(const LevelRow& row);

    // Adds a row; a later attempt of the same level replaces its verdict (all attempts stay in rows()).
    void add(LevelRow row);
    const std::vector<LevelRow>& rows() const { return rows_; }
    // One line: levels completed of those chosen, simulated and wall time, the speed-up, kills and coins.
    std::string summary() const;
    // True when every level chosen ended completed (free mode: its run ended on the time-up screen with
    // coins earned). `chosen` counts the levels asked for, so a level never reached is a failure too.
    bool allWon(int chosen) const;
    double gameSeconds() const;
    double wallMs() const;

private:
    // The last attempt of each level, in order of play.
    std::vector<const LevelRow*> finals() const;
    std::vector<LevelRow> rows_;
};

// The stuck guard: a level that shows no progress for `patience` simulated seconds is given up.
class ProgressGuard {
public:
    explicit ProgressGuard(double patience) : patience_(patience) {}

    // Starts watching at `now`, with `mark` as what has been achieved so far.
    void reset(double now, std::uint64_t mark);
    // Reads the achievement mark at `now` (any change counts as progress); true once it has stood still for
    // the whole patience.
    bool stalled(double now, std::uint64_t mark);
    double idleSeconds(double now) const { return now - since_; }
    double patience() const { return patience_; }

private:
    double patience_;
    double since_ = 0;
    std::uint64_t mark_ = 0;
};

struct AutoplayLimits {
    double dt = 1.0 / 60.0;
    double stuckSeconds = 120.0;   // no progress for this long gives the level up
    double levelSeconds = 1200.0;  // no level takes longer, progress or not
    double screenSeconds = 30.0;   // a scene change or a result screen's buttons appear within this
    double menuSeconds = 90.0;     // the menus lead from wherever they stand to a level within this
    double videoSeconds = 5.0;     // a rewarded video asked for on a locked level comes within this
    double splashSeconds = 60.0;   // the splash reaches the menu within this (it waits for an app-open ad)
};

// `pounce autoplay`: the engine over a throwaway data directory unless --data-dir was given. Exit 0 only
// when every chosen level was completed (free mode: coins earned before the time-up screen).
int runAutoplay(const Options& options, std::ostream& out, std::ostream& err, const AutoplayLimits& limits = {});

// The session in an engine the caller owns (tests and the benchmark): boots the game over
// options.contentDir, plays, and returns the table. Rows are printed on `out` as they finish.
ResultTable playAutoplay(engine::Engine& engine, const Options& options, std::ostream& out,
                         const AutoplayLimits& limits = {});
} // namespace app
