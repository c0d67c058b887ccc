// Runs that repeat: two bot runs of one seed alike to the byte (another seed not) and the recording of one
// played again to the same profile and event log; a recording edited by hand refused or caught where it
// departs. (A recorded session of purchases, a rewarded video and a promotion refresh: tests/flows.)
#include "app/autoplay.h"
#include "app/modes.h"
#include "app/options.h"
#include "app/record.h"
#include "app/recording.h"
#include "app/replay.h"

#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using app::Profile;
using testing_support::TempDir;

// Networks whose latencies and fills vary, so that their answers are drawn from the seed.
void varyNetworks(engine::Engine& e) {
    auto& admob = e.service<platform::admob::AdMobSdk>();
    for (auto f : {platform::admob::AdFormat::Banner, platform::admob::AdFormat::Interstitial,
                   platform::admob::AdFormat::Rewarded, platform::admob::AdFormat::RewardedInterstitial,
                   platform::admob::AdFormat::AppOpen}) {
        // `auto` makes `b` a copy of the current behaviour, so the edits below count only once
        // `setBehaviour` hands it back. Fields not touched here keep the values the network
        // already had.
        auto b = admob.behaviour(f);
        b.latencySpread = 1.5;
        // Only interstitials and banners get a lowered fill chance. The other formats keep theirs
        // and vary in latency alone.
        if (f == platform::admob::AdFormat::Interstitial || f == platform::admob::AdFormat::Banner) b.fillChance = 0.7;
        admob.setBehaviour(f, b);
    }
    // The same read, change and write back for the second network, with other numbers. Here only
    // the interstitial may come back unfilled more or less often than before.
    auto& is = e.service<platform::ironsource::IronSourceSdk>();
    for (auto f : {platform::ironsource::AdFormat::Interstitial, platform::ironsource::AdFormat::Rewarded}) {
        auto b = is.behaviour(f);
        b.latencySpread = 2.0;
        if (f == platform::ironsource::AdFormat::Interstitial) b.fillChance = 0.6;
        is.setBehaviour(f, b);
    }
}

// What one bot run leaves behind, held as plain values so that two runs can be compared after
// their engines and directories are gone.
struct BotRun {
    std::string hashes; // "hash <frame> <hash>" lines
    long events = 0;
    std::string log;    // digest of the event lines
    Profile profile;
    // The text `playAutoplay` printed, which includes the line saying how many levels were won.
    std::string table;
    std::string eventsFile; // events.jsonl as written
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bot through `levels` with `seed`, headless, as `pounce autoplay` plays; recorded to `record` if given.
BotRun autoplayRun(std::uint64_t seed, app::LevelRange levels, const std::filesystem::path& record = {}) {
    // Each call gets a directory of its own, so no run starts from the profile of an earlier one.
    // It is declared before the engine and so destroyed after it, which keeps the data directory
    // in place for as long as the engine lives.
    TempDir dir("pounce-replay-test");
    engine::EngineConfig config;
    config.dataDir = dir.path();
    config.seed = seed;
    config.echoLevel = engine::LogLevel::Off;
    engine::Engine e(config);
    // Set before the header is captured and before the bot plays, so the whole run meets the same
    // networks.
    varyNetworks(e);
    app::makeDeterministic(e, app::kAutoplayClockStart);
    app::addGameHashParts(e);
    // Built after the engine it watches and so destroyed before it.
    app::RunWatcher watcher(e);
    std::ostringstream hashes;
    watcher.printHashes(600, &hashes);
    app::Options options;
    options.mode = app::Mode::Autoplay;
    options.seed = seed;
    options.levels = levels;
    options.dataDir = dir.path();
    options.dataDirGiven = true;
    // Recording has to start before `playAutoplay`, or the first frames would be missing from the
    // file. An empty path, the default, means a run without a recording. The check is an EXPECT
    // because GoogleTest's ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    if (!record.empty()) {
        std::string why;
        EXPECT_TRUE(watcher.record(record, app::captureHeader(e, options, "autoplay", app::kAutoplayClockStart, 0), &why))
            << why;
    }
    std::ostringstream out;
    app::playAutoplay(e, options, out);
    // Quit and finish come before the results are gathered, so that the counts, digest and profile
    // below describe a run that has ended. `events.jsonl` is read in the return statement, while
    // the temporary directory still exists.
    e.quit();
    EXPECT_TRUE(watcher.finish());
    return {hashes.str(), watcher.events(), watcher.logDigest(), app::currentProfile(e), out.str(),
            readFile(dir.path() / "events.jsonl")};
}

// events.jsonl without the realTime field of each line, which would follow the wall clock in a window.
std::vector<std::string> withoutRealTime(const std::string& file) {
    std::vector<std::string> out;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        // `ordered_json` keeps the fields in the order they were written, so a change of field
        // order between two runs shows up as a difference too. A line that is not JSON throws and
        // fails the test.
        auto j = nlohmann::ordered_json::parse(line);
        j.erase("realTime");
        out.push_back(j.dump());
    }
    return out;
}

app::ReplayReport replayFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    // The file name goes along with the stream, which by itself could not tell the reader what to
    // call the file in an error.
    const app::Recording recording = app::readRecording(in, file.string());
    return app::replay(recording, app::ReplayOptions{});
}

TEST(Determinism, TwoBotRunsOfOneSeedAreAlikeToTheByteAndReplayWhileAnotherSeedDiffers) {
    const TempDir dir("pounce-replay-file");
    const auto file = dir.path() / "run.rec";
    // Only the first of the two runs is recorded. Their equality below therefore also shows that
    // recording does not disturb the game.
    const BotRun a = autoplayRun(1, {1, 40}, file);
    const BotRun b = autoplayRun(1, {1, 40});
    // Two runs that failed in the same way would be equal as well, so the test first insists that
    // the bot won all 40 levels, and then that the log is not nearly empty.
    ASSERT_NE(a.table.find("autoplay: 40 of 40 levels won"), std::string::npos) << a.table;
    EXPECT_GT(a.events, 400);
    EXPECT_EQ(a.hashes, b.hashes);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(withoutRealTime(a.eventsFile), withoutRealTime(b.eventsFile));
    EXPECT_EQ(a.profile, b.profile);

    const app::ReplayReport replayed = replayFile(file);
    EXPECT_TRUE(replayed.same) << replayed.departure;
    EXPECT_EQ(replayed.events, a.events);

    // This run covers 5 levels instead of 40, so its full hash text would differ by length alone.
    // Comparing just the first hash line shows that the seed already makes a difference there.
    const BotRun other = autoplayRun(2, {1, 5});
    const auto firstHash = [](const std::string& lines) { return lines.substr(0, lines.find('\n')); };
    EXPECT_NE(firstHash(other.hashes), firstHash(a.hashes));
    EXPECT_NE(other.log, a.log);
}

// A short recorded run (the first level) and edits of it: refused with the line and field, or replayed
// to the frame where it departs.
class EditedRecordingTest : public ::testing::Test {
protected:
    // The level is played and recorded once for the whole suite, since a run is the slow part.
    // Tests must edit copies of `lines_`, as the same lines serve the tests that follow.
    static void SetUpTestSuite() {
        dir_ = new TempDir("pounce-replay-edit");
        autoplayRun(3, {1, 1}, dir_->path() / "level1.rec");
        std::istringstream in(readFile(dir_->path() / "level1.rec"));
        // `getline` drops the line ends and `join` puts one back after each line, so an edit can
        // work on whole lines without minding them.
        for (std::string line; std::getline(in, line);) lines_.push_back(line);
    }
    static void TearDownTestSuite() {
        delete dir_;
        lines_.clear();
    }

    // The index of the first line holding `text` (after the header).
    static std::size_t lineWith(const std::string& text) {
        for (std::size_t i = 1; i < lines_.size(); ++i)
            if (lines_[i].find(text) != std::string::npos) return i;
        ADD_FAILURE() << "no line holds " << text;
        // The test has failed by now but goes on running, so the caller still needs an index that
        // exists; 0 is the header's.
        return 0;
    }
    static std::string join(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }

    // Static because GoogleTest creates a new fixture object for each test, while the recording
    // must outlast them all.
    static TempDir* dir_;
    static std::vector<std::string> lines_;
};
TempDir* EditedRecordingTest::dir_ = nullptr;
std::vector<std::string> EditedRecordingTest::lines_;

// The baseline for the edits: since the untouched lines replay alike, a departure in the last test
// of this fixture comes from its edit.
TEST_F(EditedRecordingTest, TheRecordingAsWrittenReplaysAlike) {
    std::istringstream in(join(lines_));
    const auto report = app::replay(app::readRecording(in, "level1.rec"), {});
    EXPECT_TRUE(report.same) << report.departure;
}

TEST_F(EditedRecordingTest, AFileThatBreaksTheFormIsRefusedNamingTheLineAndTheField) {
    // `edit` changes a copy of the lines in place, and `error` is a part of the message that the
    // reader must then give.
    struct Case {
        std::string what;
        std::function<void(std::vector<std::string>&)> edit;
        std::string error;
    };
    const std::size_t run = lineWith(R"("dt")");
    const std::size_t click = lineWith(R"("in":"click")");
    const std::vector<Case> cases = {
        {"not JSON", [&](auto& l) { l[run] = "{\"f\":1,"; }, "line " + std::to_string(run + 1) + ": not a JSON line"},
        {"an unknown field", [&](auto& l) { l[run].insert(1, R"("speed":2,)"); },
         "line " + std::to_string(run + 1) + ": speed"},
        {"a frame length out of range",
         [&](auto& l) { l[run] = std::regex_replace(l[run], std::regex(R"("dt":[0-9.e-]+)"), R"("dt":-1)"); },
         "dt must be"},
        {"frames that skip", [&](auto& l) { l[run] = std::regex_replace(l[run], std::regex(R"("f":1,)"), R"("f":7,)"); },
         "frames must follow on"},
        {"a click without its place", [&](auto& l) { l[click] = std::regex_replace(l[click], std::regex(R"("path":\[[0-9,]*\],)"), ""); },
         "line " + std::to_string(click + 1) + ": target.path is missing"},
        {"another version", [&](auto& l) { l[0] = std::regex_replace(l[0], std::regex(R"("version":1)"), R"("version":9)"); },
         "line 1: version is 9"},
        {"a line after the end", [&](auto& l) { l.push_back(l[run]); }, "comes after the end line"},
        {"no header", [&](auto& l) { l.erase(l.begin()); }, "line 1: "},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that edits do not add up.
        auto lines = lines_;
        c.edit(lines);
        std::istringstream in(join(lines));
        try {
            app::readRecording(in, "level1.rec");
            // Reached when the reader throws nothing. That also catches an edit whose regex no
            // longer matches: it leaves the line unchanged, and the intact recording is accepted.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const app::RecordingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST_F(EditedRecordingTest, AnEditThatKeepsTheFormIsReplayedToWhereItDeparts) {
    // These edits must still pass `readRecording`; an exception there would end the test. The
    // difference may surface only during the replay, and `departure` is a part of the text that
    // reports it.
    struct Case {
        std::string what;
        std::function<void(std::vector<std::string>&)> edit;
        std::string departure;
    };
    const std::size_t axis = lineWith(R"("in":"axis","name":"Vertical","value":0.9)");
    const std::size_t click = lineWith(R"("object":"PlayButtonClick")");
    // The first answer in the file, which is why the changed one is reported as "network answer
    // 1": answers are numbered from 1.
    const std::size_t answer = lineWith(R"("answer")");
    // The frame number of the edited input as text, taken from the untouched line for the bounds
    // at the end of the test.
    const std::string axisFrame = nlohmann::json::parse(lines_[axis])["f"].dump();
    const std::vector<Case> cases = {
        {"an input changed", [&](auto& l) { l[axis] = std::regex_replace(l[axis], std::regex(R"("value":0\.9)"), R"("value":-0.9)"); },
         "frame "},
        {"a click sent elsewhere",
         [&](auto& l) { l[click] = std::regex_replace(l[click], std::regex(R"("object":"PlayButtonClick")"), R"("object":"Quit")"); },
         "the recorded click of 'Quit' finds 'PlayButtonClick'"},
        {"a network answer changed",
         [&](auto& l) {
             // Flips whichever value was recorded, so the edit is a real change whether or not the
             // first answer was a fill.
             const bool filled = l[answer].find(R"("fill":true)") != std::string::npos;
             l[answer] = std::regex_replace(l[answer], std::regex(R"("fill":(true|false))"),
                                            filled ? R"("fill":false)" : R"("fill":true)");
         },
         "network answer 1 is"},
        {"a network answer left out", [&](auto& l) { l.erase(l.begin() + static_cast<long>(answer)); }, "network answer"},
        {"the end's profile changed",
         [&](auto& l) { l.back() = std::regex_replace(l.back(), std::regex(R"("COINSEARNED":\{"type":"int","value":[0-9]+)"),
                                                     R"("COINSEARNED":{"type":"int","value":99999)"); },
         "at the end the profile differs: \"COINSEARNED\""},
        {"cut short", [&](auto& l) { l.pop_back(); }, "no end line"},
    };
    for (const auto& c : cases) {
        auto lines = lines_;
        c.edit(lines);
        std::istringstream in(join(lines));
        const auto report = app::replay(app::readRecording(in, "level1.rec"), {});
        EXPECT_FALSE(report.same) << c.what;
        EXPECT_NE(report.departure.find(c.departure), std::string::npos) << c.what << ": " << report.departure;
    }
    // The changed input shows in the state from the first hash after it.
    auto lines = lines_;
    // Relies on "an input changed" staying first in the list.
    cases[0].edit(lines);
    std::istringstream in(join(lines));
    const auto report = app::replay(app::readRecording(in, "level1.rec"), {});
    // The match holds iterators into `report.departure`, so the report has to stay alive and
    // unchanged until `m[1]` has been read.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report.departure, m, std::regex(R"(^frame ([0-9]+): the (state hash|event log))")))
        << report.departure;
    const long at = std::stol(m[1]);
    // The departure cannot come before the edited input and must be noticed by the next hash. If
    // the input were at frame 100 and hashes 60 frames apart, frames 100 to 160 would pass and 161
    // would fail.
    EXPECT_GE(at, std::stol(axisFrame));
    EXPECT_LT(at, std::stol(axisFrame) + app::kRecordHashEvery + 1);
}

} // namespace

namespace {

struct Ran {
    int code;
    std::string out, err;
};

// Goes through the same option parsing and mode dispatch as a command line, but inside the test
// process, with string streams for the outputs and an empty input. When parsing yields no options,
// its exit code is the result and no mode runs.
Ran pounce(std::vector<const char*> args) {
    // The parser expects an argv, whose first entry is the program name.
    args.insert(args.begin(), "pounce");
    std::ostringstream out, err;
    auto parsed = app::parseOptions(static_cast<int>(args.size()), args.data(), out, err);
    if (!parsed.options) return {parsed.exitCode, out.str(), err.str()};
    std::istringstream in;
    const int code = app::run(*parsed.options, in, out, err);
    return {code, out.str(), err.str()};
}

std::string hashLines(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("hash ", 0) == 0) out += line + "\n";
    return out;
}

TEST(ReplayCommand, ARunRecordedFromTheCommandLineReplaysWithTheSameHashesAndABadFileIsRefused) {
    const TempDir dir("pounce-replay-cli");
    const std::string file = (dir.path() / "level1.rec").string();
    // The replay below must use the same interval of 300, or the two lists of hash lines would not
    // match line for line.
    const Ran recorded = pounce({"autoplay", "--levels", "1", "--record", file.c_str(), "--hash-every", "300"});
    ASSERT_EQ(recorded.code, 0) << recorded.out << recorded.err;
    const std::string hashes = hashLines(recorded.err);
    EXPECT_GE(std::count(hashes.begin(), hashes.end(), '\n'), 3) << recorded.err;

    const Ran replayed = pounce({"replay", file.c_str(), "--hash-every", "300"});
    EXPECT_EQ(replayed.code, 0) << replayed.out << replayed.err;
    EXPECT_NE(replayed.out.find("replay: the same run"), std::string::npos) << replayed.out;
    EXPECT_EQ(hashLines(replayed.err), hashes);

    const std::string garbage = (dir.path() / "garbage.rec").string();
    // A valid header as far as it goes: the file kind and version are accepted, so the refusal is
    // about the first field found missing.
    std::ofstream(garbage) << "{\"recording\":\"pounce\",\"version\":1}\n";
    const Ran refused = pounce({"replay", garbage.c_str()});
    EXPECT_EQ(refused.code, app::kRecordingRefused);
    EXPECT_NE(refused.err.find("garbage.rec: line 1: mode is missing"), std::string::npos) << refused.err;
    // A file that does not exist gives the same exit code as one that cannot be accepted. The
    // temporary string behind `c_str()` lives until the end of the full expression, so it outlasts
    // the call.
    EXPECT_EQ(pounce({"replay", (dir.path() / "none.rec").c_str()}).code, app::kRecordingRefused);
    EXPECT_EQ(pounce({"replay"}).code, 64) << "the file is required";
}

} // namespace
