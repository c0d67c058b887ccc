/*
 * Starts the game over and over on one data directory, ends each run by a trigger, and compares
 * what is on disk with what the run's trace says was saved. Each pass of the loop chooses the
 * moment of the kill, lets a Script drive the game until it throws Stopped, then reads the trace,
 * the store and the data directory in that order. The state found in the store becomes the
 * baseline of the next run, so each run is judged only by its own commits. Differences are printed
 * as findings and added to the counts that the caller judges.
 */
#include "soak_run.h"

#include "game_process.h"
#include "soak_script.h"
#include "store_model.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

namespace soak {

namespace fs = std::filesystem;

namespace {

// Follows the store trace as the game appends to it, counting the commits it announced.
class TraceWatch {
public:
    // The file is created empty first, because a watch needs an existing path and a trace left by
    // an earlier soak in this directory would be counted as new commits.
    explicit TraceWatch(const fs::path& file) : file_(file) {
        std::ofstream(file, std::ios::trunc).close();
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0 || inotify_add_watch(inotify_, file.c_str(), IN_MODIFY) < 0)
            throw std::runtime_error("cannot watch " + file.string() + ": " + std::strerror(errno));
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
    }
    ~TraceWatch() {
        close(fd_);
        close(inotify_);
    }
    TraceWatch(const TraceWatch&) = delete;
    TraceWatch& operator=(const TraceWatch&) = delete;

    int wakeFd() const { return inotify_; }
    // Reads what was appended since; returns the commits announced so far.
    long announced() {
        // The events only say that the file changed, so they are read and dropped. The descriptor
        // is non-blocking: once the queue is empty the read fails and the loop ends.
        char events[4096];
        while (read(inotify_, events, sizeof events) > 0) {
        }
        char chunk[65536];
        ssize_t got = 0;
        // The descriptor keeps its offset, so each call goes on where the last one met the end of
        // the file, and a commit is counted once.
        while ((got = read(fd_, chunk, sizeof chunk)) > 0) {
            partial_.append(chunk, static_cast<std::size_t>(got));
            // Only whole lines count. If a read ends in the middle of a commit line, the piece
            // stays in partial_ and the line is counted by the call that brings its newline. The
            // view points into partial_, so it must not be used after the erase.
            for (std::size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1))
                if (const std::string_view line(partial_.data(), end);
                    line.starts_with("{\"commit\":") && line.find(",\"changes\":") != std::string_view::npos)
                    ++announced_;
        }
        return announced_;
    }

private:
    fs::path file_;
    int inotify_ = -1;
    int fd_ = -1;
    // Bytes after the last newline read so far.
    std::string partial_;
    long announced_ = 0;
};

// The game's answer to "prefs" as a state; entries it should never send are named in `odd`.
StoreState stateOf(const nlohmann::json& prefs, std::vector<std::string>& odd) {
    // The state holds the entries that could be read, even when others were odd, so the caller can
    // still compare the rest.
    StoreState state;
    if (!prefs.is_object()) {
        odd.push_back("prefs is not an object");
        return state;
    }
    for (const auto& [key, entry] : prefs.items()) {
        // A missing member comes back as JSON null, which matches no type name, so such an entry
        // ends up in odd.
        const auto& type = field(entry, "type");
        const auto& value = field(entry, "value");
        // The declared type decides, not the look of the number: a float entry holding 3 must
        // become a float to equal the stored one. JSON has no NaN, so a float entry with null is
        // taken as NaN.
        if (type == "int" && value.is_number_integer()) state.emplace(key, value.get<int>());
        else if (type == "float" && value.is_number()) state.emplace(key, static_cast<float>(value.get<double>()));
        else if (type == "float" && value.is_null()) state.emplace(key, std::numeric_limits<float>::quiet_NaN());
        else if (type == "string" && value.is_string()) state.emplace(key, value.get<std::string>());
        else odd.push_back(key + ": " + entry.dump());
    }
    return state;
}

std::string lastLines(const std::string& text, std::size_t lines) {
    // Walks back one newline per wanted line, after stepping over a final newline so that it does
    // not count as a line. For "a\nb\nc\n" and 2 lines, at goes 5, 3, 1 and the result is
    // "\nb\nc\n": it starts with the newline before the first line kept. A shorter text comes back
    // whole.
    std::size_t at = text.size();
    if (at > 0 && text[at - 1] == '\n') --at;
    for (; lines > 0 && at > 0; --lines) {
        const std::size_t newline = text.rfind('\n', at - 1);
        at = newline == std::string::npos ? 0 : newline;
    }
    return text.substr(at);
}

const char* outcomeName(Outcome o) {
    switch (o) {
    case Outcome::Replied: return "replied";
    case Outcome::Killed: return "killed";
    case Outcome::Exited: return "ended by itself";
    case Outcome::Hung: return "hung";
    }
    return "?";
}

} // namespace

SoakCounts runSoak(const SoakOptions& options, std::ostream& out) {
    const fs::path data = options.workDir / "data";
    const fs::path store = data / "profile.sqlite3";
    const fs::path errFile = options.workDir / "game.err";
    fs::create_directories(data);
    if (!fs::exists(options.pounce)) throw std::runtime_error("no game at " + options.pounce.string());

    SoakCounts counts;
    PlayCounts play;
    std::mt19937_64 random(options.seed);
    // Keys that were in the store at the start or in a saved commit since. It only grows, and both
    // comparisons of a run get it.
    std::set<std::string, std::less<>> written;
    // The marker: the last value the driver answered saved, and the last one sent, over all runs.
    std::int64_t markAcknowledged = 0, markSent = 0;

    // A store that is already damaged stops the soak here, since its faults would otherwise be
    // blamed on the first kill.
    StoreFile start = readStoreFile(store);
    if (start.integrity != "ok") throw std::runtime_error("the store at " + store.string() + " fails its check: " + start.integrity);
    StoreState baseline = start.state;
    for (const auto& [key, value] : baseline) written.insert(key);
    // A directory used by an earlier soak already holds a marker. Counting goes on from it: with
    // 41 in the file the next marker is 42. Starting from 0 would make the old value look like one
    // that was never sent.
    if (const auto it = baseline.find("SoakMark"); it != baseline.end() && std::holds_alternative<int>(it->second))
        markAcknowledged = markSent = std::get<int>(it->second);

    // Files already there when the soak starts are their own old versions.
    std::vector<CacheRule> before;
    if (std::error_code ec; fs::is_directory(data, ec))
        for (const auto& entry : fs::directory_iterator(data, ec))
            if (entry.is_regular_file(ec)) before.push_back({entry.path().filename().string(), "", {slurp(entry.path())}});
    // Called again after each run rather than once, because the hook's answer grows when beforeRun
    // has published new versions.
    auto cacheRules = [&] {
        std::vector<CacheRule> rules = options.cacheRules ? options.cacheRules() : std::vector<CacheRule>{};
        rules.insert(rules.end(), before.begin(), before.end());
        return rules;
    };

    const auto began = Clock::now();
    // Runs in which the game exits or hangs make no kill, so the loop needs a limit of its own:
    // 200 kills allow at most 420 runs.
    const long maxRuns = 2L * options.kills + 20;
    std::set<std::string> notesSeen;
    while (counts.kills < options.kills && counts.runs < maxRuns) {
        // The run number names the trace, shifts the game's seed and, by being odd or even,
        // selects the kind of kill.
        const long run = ++counts.runs;
        const fs::path traceFile = options.workDir / fmt::format("trace-{}.jsonl", run);
        bool keepTrace = false;
        // Any finding also keeps this run's trace file, which is otherwise deleted at the end of
        // the pass.
        auto finding = [&](const std::string& text) {
            out << fmt::format("run {}: {}\n", run, text);
            keepTrace = true;
        };

        // Must come before the launch, as the game looks for newer promotion files when it starts.
        if (options.beforeRun) options.beforeRun(random);
        TraceWatch watch(traceFile);
        // Odd runs die at a random moment, a quarter of them early (the store opening, the splash's first
        // writes); even runs right after a commit was announced, while the store is most likely writing.
        const bool atCommit = run % 2 == 0;
        // An early run draws from 0 to 0.3 s, or to maxDelay if that is shorter. Commit runs make
        // this draw too but do not use it.
        const double latest = std::bernoulli_distribution(0.25)(random) ? std::min(0.3, options.maxDelay) : options.maxDelay;
        const auto startedAt = Clock::now();
        // The clock starts before the process does, so launching counts towards the delay. With a
        // limit of 2 s, a draw of 0.5 s becomes 500,000 microseconds. A commit run gets up to 10
        // s, which ends it even if its commit never comes.
        const auto deadline =
            startedAt + std::chrono::microseconds(static_cast<long long>(
                            std::uniform_real_distribution<double>(0.0, atCommit ? 10.0 : latest)(random) * 1e6));
        // How many commits this run must announce before the kill is set up; the count starts at
        // zero with each new trace.
        const long targetCommit = std::uniform_int_distribution<long>(1, 60)(random);
        // The commit itself takes some tens of microseconds: a short random wait after its announcement
        // lets some kills land before it, some inside and some after.
        const auto lag = std::chrono::nanoseconds(std::uniform_int_distribution<long>(0, 40'000)(random));
        // Stays empty until the target commit is seen. After the run it also tells which kind of
        // kill to count.
        std::optional<Clock::time_point> killAt;
        // Returns true when it is time to kill. With a target of 12 and a lag of 25,000 ns, the
        // call that first sees 12 commits sets killAt and still returns false; the first call at
        // least 25 microseconds later returns true. The deadline is tested first and holds for
        // both kinds of run.
        GameProcess::Trigger trigger{[&] {
                                         const auto now = Clock::now();
                                         if (now >= deadline || (killAt && now >= *killAt)) return true;
                                         if (atCommit && !killAt && watch.announced() >= targetCommit) killAt = now + lag;
                                         return false;
                                     },
                                     atCommit ? -1 : watch.wakeFd(), atCommit};

        // Each run gets its own seed, so with a seed of 1 the third run plays with 4 instead of
        // repeating the first.
        std::vector<std::string> args = {"drive",        "--data-dir",    data.string(),
                                         "--store-trace", traceFile.string(), "--seed",
                                         std::to_string(options.seed + static_cast<std::uint64_t>(run)),
                                         "--log-level",  "error"};
        args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
        Outcome outcome = Outcome::Killed;
        {
            // The script keeps a reference to the game, so the game must be declared first and be
            // destroyed last. Both are gone before the files are checked.
            GameProcess game(options.pounce, args, errFile);
            Script player(game, random, play, trigger);
            // The script's marker counters are new in each run, so they are loaded here and copied
            // back after the block; markers then keep rising across restarts.
            player.lastMarkAcknowledged = markAcknowledged;
            player.lastMarkSent = markSent;
            if (options.echo) player.echo = &out;
            for (const auto& [action, weight] : options.actions) player.addAction(action, weight);
            // play() does not return: the way out is a Stopped thrown by whichever command was
            // waiting when the run ended. The kill may therefore also come during the check below,
            // which then goes uncounted.
            try {
                // The game's own view of the store after the boot frame: all it had acknowledged, plus what
                // this boot wrote.
                const auto view = player.send({{"cmd", "prefs"}});
                if (field(view, "ok") == true) {
                    ++counts.loadChecks;
                    StoreState expected = baseline;
                    // Commits announced since the boot count here even if not yet saved, since
                    // this compares what the running game shows. The check after the kill accepts
                    // only saved ones as certain.
                    for (const auto& commit : readTrace(slurp(traceFile)).announced) apply(expected, commit);
                    std::vector<std::string> odd;
                    // The empty second argument says that no commit is in flight, so there is none
                    // to excuse a difference.
                    const Verdict loaded = check(expected, {}, stateOf(field(view, "prefs"), odd), written);
                    for (const auto& text : odd) finding("the restarted game shows an entry that does not read: " + text);
                    counts.unexplained += static_cast<long>(odd.size());
                    for (const auto& text : loaded.lost) finding("the restarted game lost " + text);
                    for (const auto& text : loaded.unexplained) finding("the restarted game shows " + text);
                    counts.lostWrites += static_cast<long>(loaded.lost.size());
                    counts.unexplained += static_cast<long>(loaded.unexplained.size());
                }
                player.reachMenu();
                player.play();
            } catch (const Stopped& stopped) {
                outcome = stopped.outcome;
            }
            if (outcome != Outcome::Killed) {
                // A hung game is still running and has to be ended before it has a status to
                // report.
                game.kill();
                // The status is decoded for the message: the signal number if a signal ended the
                // process, otherwise its exit code. A reply that was not a JSON object is reported
                // as an exit too.
                const int status = game.status();
                finding(fmt::format("the game {} (status {}{}); its last words:\n{}", outcomeName(outcome),
                                    WIFSIGNALED(status) ? "signal " : "",
                                    WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status),
                                    lastLines(slurp(errFile), 10)));
                (outcome == Outcome::Hung ? counts.hangs : counts.exits)++;
            }
            // Needed however the run ended, as the script dies with this block and the marker
            // check below relies on both values.
            markAcknowledged = player.lastMarkAcknowledged;
            markSent = player.lastMarkSent;
        }
        if (outcome == Outcome::Killed) {
            ++counts.kills;
            ++(killAt ? counts.commitKills : counts.randomKills); // a run at a commit that never came ends on time
        }

        // What the game had acknowledged, against the file as the kill left it.
        const Trace trace = readTrace(slurp(traceFile));
        for (const auto& error : trace.errors) finding("store trace " + traceFile.string() + ": " + error);
        counts.traceErrors += static_cast<long>(trace.errors.size());
        // Starts from what was on disk before this run and applies the saved commits in order, so
        // the last write to a key wins.
        StoreState acknowledged = baseline;
        for (const auto& commit : trace.saved) {
            apply(acknowledged, commit);
            counts.acknowledgedWrites += static_cast<long>(commit.changes.size());
            for (const auto& change : commit.changes) written.insert(change.key);
        }
        counts.acknowledgedCommits += static_cast<long>(trace.saved.size());
        // A commit was begun but not reported saved, so the file may rightly hold it or not.
        if (!trace.inFlight.empty()) ++counts.inFlightKills;

        const StoreFile file = readStoreFile(store);
        if (file.integrity != "ok") {
            ++counts.integrityFailures;
            finding("integrity_check: " + file.integrity);
        }
        for (const auto& key : file.badEntries) finding("the store holds an entry the game cannot read: " + key);
        // The marker writes, checked through the driver's own answers rather than the trace.
        if (const auto it = file.state.find("SoakMark");
            markAcknowledged > 0 && (it == file.state.end() || !std::holds_alternative<int>(it->second) ||
                                     std::get<int>(it->second) < markAcknowledged || std::get<int>(it->second) > markSent)) {
            finding(fmt::format("SoakMark {} was answered saved, the file holds {}", markAcknowledged,
                                it == file.state.end() ? std::string("nothing") : describe(it->second)));
            ++counts.lostWrites;
        }
        const Verdict verdict = check(acknowledged, trace.inFlight, file.state, written);
        // landed can be empty, and then nothing is counted.
        if (verdict.landed && *verdict.landed > 0) ++counts.inFlightLanded;
        for (const auto& text : verdict.lost) finding("lost " + text);
        for (const auto& text : verdict.unexplained) finding("unexplained " + text);
        if (verdict.tornCommits) finding("a commit in flight landed in part");
        counts.lostWrites += static_cast<long>(verdict.lost.size());
        counts.unexplained += static_cast<long>(verdict.unexplained.size());
        counts.tornCommits += static_cast<long>(verdict.tornCommits);

        const DataCheck files = checkDataDir(data, cacheRules());
        for (const auto& text : files.torn) finding("torn: " + text);
        // A note is printed the first time its text appears and does not make the soak unclean.
        for (const auto& text : files.notes)
            if (notesSeen.insert(text).second) out << fmt::format("run {}: note: {}\n", run, text);
        counts.tornFiles += static_cast<long>(files.torn.size());
        counts.cacheChecks += static_cast<long>(files.cacheFiles);
        // Assigned, not added: the data directory is kept between runs, so a sum would count the
        // same leftover file again after each kill.
        counts.leftovers = static_cast<long>(files.leftovers);
        counts.eventTails += files.eventsTornTail;

        if (options.mismatched) {
            const auto mismatched = options.mismatched(data);
            for (const auto& text : mismatched) finding("mismatched: " + text);
            // Files are summed over all kills, so one that stays wrong for three kills counts
            // three times; mismatchKills rises by at most one per kill.
            counts.mismatchedFiles += static_cast<long>(mismatched.size());
            counts.mismatchKills += !mismatched.empty();
        }

        // The file as found, not the acknowledged state: a commit in flight that landed is part of
        // the next expectation, and a loss already reported is not reported again.
        baseline = file.state;
        if (!keepTrace) fs::remove(traceFile);
        // The line also appears after a run without a kill while the count stands at a multiple of
        // 25, zero included.
        if (options.verbose || counts.kills % 25 == 0)
            out << fmt::format("soak: {} kills, {} acknowledged writes, {} lost so far ({:.0f} s)\n", counts.kills,
                               counts.acknowledgedWrites, counts.lostWrites,
                               std::chrono::duration<double>(Clock::now() - began).count())
                << std::flush;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    // From here on the totals are printed even when the loop stopped at its run limit, so the
    // kills may be fewer than asked.
    out << fmt::format("kills: {} ({} at a random moment, {} right after a commit was announced) in {} runs, {:.0f} s\n",
                       counts.kills, counts.randomKills, counts.commitKills, counts.runs, seconds);
    out << fmt::format("acknowledged writes: {} (in {} commits); kills with a commit in flight: {}, of which it landed: {}\n",
                       counts.acknowledgedWrites, counts.acknowledgedCommits, counts.inFlightKills, counts.inFlightLanded);
    out << fmt::format("lost writes: {} (goal 0); unexplained values: {}; commits landed in part: {}; restarts checked: {}\n",
                       counts.lostWrites, counts.unexplained, counts.tornCommits, counts.loadChecks);
    out << fmt::format("torn files: {} (in {} cache file checks); event logs cut at their last line: {}; "
                       "temporaries left by kills: {}\n",
                       counts.tornFiles, counts.cacheChecks, counts.eventTails, counts.leftovers);
    // Left out when no hook is set, since a zero would suggest that a check had been made.
    if (options.mismatched)
        out << fmt::format("icons of another game than their descriptor lists at their place: {} (after {} kills)\n",
                           counts.mismatchedFiles, counts.mismatchKills);
    out << fmt::format("integrity failures: {}; games that ended by themselves: {}, hung: {}\n", counts.integrityFailures,
                       counts.exits, counts.hangs);
    out << fmt::format("scripted play: {} purchases, {} unlocks, {} rewards, {} level ends, {} settings, "
                       "{} promotion pages, {} soak writes, {} refused steps\n",
                       play.purchases, play.unlocks, play.rewards, play.levelEnds, play.settings, play.promoPages,
                       play.markers, play.failedSteps);
    if (options.report) out << options.report();
    return counts;
}

} // namespace soak
