// The real executable as a child process: what a script or a CI job sees.
#include "engine_fixture.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// build/<preset>/tests/app_tests -> build/<preset>
fs::path buildRoot() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
// Found relative to the test program, so the working directory does not matter but both must come
// from the same build tree.
fs::path pounceBinary() { return buildRoot() / "app" / "pounce"; }

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// expectation.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The exit codes expected below are 0 for success, 1 for unreadable content, 2 for an unusable
// data directory, 3 for unsaved writes and 64 for bad usage.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class PounceExeTest : public ::testing::Test {
protected:
    // Runs pounce (or `binary`) with `args`, feeding `input` on standard input.
    // `shell` runs first in the same shell (a resource limit, say).
    Outcome run(const std::string& args, const std::string& input = "", const fs::path& binary = pounceBinary(),
                const std::string& shell = "") {
        // A fatal assertion needs a function returning void, so a missing binary is only noted
        // here and the run goes on to fail.
        EXPECT_TRUE(fs::exists(binary)) << binary;
        const fs::path in = dir.path() / "in.txt", out = dir.path() / "out.txt", err = dir.path() / "err.txt";
        // The temporary stream closes at the end of this statement, so the input is fully on disk
        // before the child reads it.
        std::ofstream(in, std::ios::binary) << input;
        // Paths are single-quoted against spaces, so they must hold no single quote. The arguments
        // go in as they are, so callers quote their own, and the shell prefix must bring its own
        // separator.
        const std::string command = shell + "'" + binary.string() + "' " + args + " <'" + in.string() + "' >'" + out.string() +
                                    "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        Outcome r;
        // system returns a wait status, not an exit code. Anything but a normal exit becomes -1,
        // which no test expects.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    // Already quoted for the shell, so it fits into a command line but not into a filesystem call.
    std::string dataDir() const { return "'" + (dir.path() / "data").string() + "'"; }

    // The fixture is built anew for each test. Within one test the data directory outlives each
    // run, so a second process can read what the first one saved, while the input and output files
    // are overwritten.
    testing_support::TempDir dir;
};

// Parsing throws on any line that is not JSON, so calling this also checks that stdout carries
// nothing but replies.
std::vector<json> replies(const std::string& out) {
    std::vector<json> list;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) list.push_back(json::parse(line));
    return list;
}

TEST_F(PounceExeTest, DriveAnswersEachLineOnStdoutUntilQuitWithTheLogOnStderr) {
    // The debug level makes stray log output on stdout as likely as possible. The malformed second
    // line must get an error reply without ending the session.
    const Outcome r = run("drive --log-level debug --data-dir " + dataDir(),
                          R"({"cmd":"step"})" "\n"
                          "not json\n"
                          R"({"cmd":"set_prefs","prefs":{"coins":{"type":"int","value":7}}})" "\n"
                          R"({"cmd":"prefs"})" "\n"
                          R"({"cmd":"quit"})" "\n"
                          R"({"cmd":"step"})" "\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto list = replies(r.out); // a log line on stdout would fail to parse here
    // Six lines go in and five replies come out: the step after quit is not answered.
    ASSERT_EQ(list.size(), 5u) << r.out;
    EXPECT_EQ(list[0]["ok"], true);
    EXPECT_EQ(list[0]["frame"], 2) << "the boot frame ran before the first command";
    EXPECT_EQ(list[1]["ok"], false);
    // Reading the value back also proves the set_prefs before it, whose own reply is not checked.
    EXPECT_EQ(list[3]["prefs"]["coins"], json({{"type", "int"}, {"value", 7}}));
    EXPECT_EQ(list[4], json({{"ok", true}}));
}

TEST_F(PounceExeTest, EndOfInputEndsTheDriverAndKeepsWhatWasWritten) {
    // The input has neither a final newline nor a quit, so the last line must still be run when
    // the input ends.
    Outcome r = run("drive --data-dir " + dataDir(),
                    R"({"cmd":"set_prefs","prefs":{"name":{"type":"string","value":"Tig"}}})");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(replies(r.out).size(), 1u);
    // A new process on the same directory can know the value only from disk. The option stands
    // before the subcommand here and after it above, so both orders must work.
    r = run("--data-dir " + dataDir() + " drive", R"({"cmd":"prefs"})" "\n");
    ASSERT_EQ(replies(r.out).size(), 1u) << r.out << r.err;
    EXPECT_EQ(replies(r.out)[0]["prefs"]["name"]["value"], "Tig");
}

TEST_F(PounceExeTest, WithoutASubcommandItRunsFiveSecondsAndSaysWhatRan) {
    const Outcome r = run("--data-dir " + dataDir());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Five seconds at 60 frames per second make 300 frames.
    EXPECT_NE(r.out.find("300 frames"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("5.00 s of game time"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("scenes loaded: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("profile: "), std::string::npos) << r.out;
}

TEST_F(PounceExeTest, TheStoreTraceHasEachCommitBeforeItIsTriedAndWhetherItWasSaved) {
    const fs::path trace = dir.path() / "trace.jsonl";
    const Outcome r = run("drive --data-dir " + dataDir() + " --store-trace '" + trace.string() + "'",
                          R"({"cmd":"set_prefs","prefs":{"soak":{"type":"float","value":0.1},"s":{"type":"string","value":"a\nb"}}})" "\n"
                          R"({"cmd":"quit"})" "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Commits of the game's own boot come first; the driver's writes are the last two, one commit each
    // (set_prefs writes in the order the JSON object reads, by key).
    std::vector<json> lines;
    std::istringstream in(slurp(trace));
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    ASSERT_GE(lines.size(), 4u);
    const auto n = lines.size();
    const json stringCommit = lines[n - 4], floatCommit = lines[n - 2];
    EXPECT_EQ(stringCommit["changes"], json::parse(R"([{"key":"s","type":"string","value":"a\nb"}])"));
    EXPECT_EQ(lines[n - 3], json({{"commit", stringCommit["commit"]}, {"saved", true}}));
    EXPECT_EQ(floatCommit["changes"], json::parse(R"([{"key":"soak","type":"float","value":0.10000000149011612}])"));
    EXPECT_EQ(lines[n - 1], json({{"commit", floatCommit["commit"]}, {"saved", true}}));

    const fs::path blocked = dir.path() / "in.txt" / "trace";
    const Outcome refused = run("drive --data-dir " + dataDir() + " --store-trace '" + blocked.string() + "'", "");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(blocked.string()), std::string::npos) << refused.err;
}

TEST_F(PounceExeTest, AnUnusableDataDirectoryOrBadUsageEndsWithAClearError) {
    // Tests run as root, so only a path under a regular file is sure to be unusable.
    const fs::path file = dir.path() / "plain-file";
    std::ofstream(file) << "x";
    const std::string blocked = (file / "data").string();
    // The empty string stands for the run without a subcommand, which must fail in the same way.
    for (const std::string sub : {"drive", ""}) {
        const Outcome r = run(sub + " --data-dir '" + blocked + "'", R"({"cmd":"step"})" "\n");
        EXPECT_EQ(r.exitCode, 2) << sub;
        EXPECT_NE(r.err.find(blocked), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << sub;
    }
    const Outcome usage = run("--log-level loud --data-dir " + dataDir());
    EXPECT_EQ(usage.exitCode, 64);
    EXPECT_NE(usage.err.find("loud"), std::string::npos) << usage.err;
    // An empty directory once fell back to the home directory without a word.
    for (const std::string option : {"--data-dir", "--content-dir"}) {
        // When the content directory is the empty one, a good data directory is given too, so the
        // error can come only from the option under test.
        const std::string rest = option == "--data-dir" ? "" : " --data-dir " + dataDir();
        const Outcome empty = run("drive " + option + " ''" + rest, R"({"cmd":"step"})" "\n");
        EXPECT_EQ(empty.exitCode, 64) << option;
        EXPECT_NE(empty.err.find(option + " must name a directory"), std::string::npos) << empty.err;
        EXPECT_EQ(empty.out, "") << option;
    }
}

// The data travels with the binary: an installed copy (moved elsewhere after installing, too) starts and
// loads the levels, and --content-dir plays other data instead.
TEST_F(PounceExeTest, AnInstalledCopyFindsItsDataNextToItAndContentDirOverridesIt) {
    const fs::path prefix = dir.path() / "prefix";
    // The install's output goes to a file so that the assertion below can show it on failure.
    const std::string install = "cmake --install '" + buildRoot().string() + "' --prefix '" + prefix.string() + "' >'" +
                                (dir.path() / "install.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << slurp(dir.path() / "install.txt");
    ASSERT_TRUE(fs::is_regular_file(prefix / "share" / "pounce" / "data" / "levels.json"));
    const fs::path moved = dir.path() / "elsewhere";
    // After the move, a path remembered from installation leads nowhere, so the copy has to find
    // its data from where it is now.
    fs::rename(prefix, moved);

    const std::string session = R"({"cmd":"load","scene":"GamePlay"})" "\n" R"({"cmd":"quit"})" "\n";
    Outcome r = run("drive --data-dir " + dataDir(), session, moved / "bin" / "pounce");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto list = replies(r.out);
    ASSERT_EQ(list.size(), 2u) << r.out << r.err;
    EXPECT_EQ(list[0]["scene"], "GamePlay") << list[0].dump();

    // Data of one's own, here with the free-mode world missing, is read instead of the installed data.
    const fs::path mine = dir.path() / "mine";
    fs::create_directories(mine);
    // Copying just the levels leaves free_world.json missing. The error must name the path in this
    // directory, which proves that there is no silent fallback to the installed data.
    fs::copy_file(moved / "share" / "pounce" / "data" / "levels.json", mine / "levels.json");
    r = run("drive --content-dir '" + mine.string() + "' --data-dir " + dataDir(), session, moved / "bin" / "pounce");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find((mine / "free_world.json").string() + ": cannot be read"), std::string::npos) << r.err;
}

TEST_F(PounceExeTest, WritesTheStoreCannotSaveAnswerNotOkAndTheExitSaysSo) {
    // A file size limit stands in for a full disk; 400 blocks are 200-400 KB, whichever the shell's unit.
    const std::string input = R"({"cmd":"set_prefs","prefs":{"big":{"type":"string","value":")" +
                              std::string(700'000, 'x') + "\"}}}\n" R"({"cmd":"step"})" "\n" R"({"cmd":"quit"})" "\n";
    // The limit is set in the shell that starts pounce, so the child inherits it and the test
    // process keeps its own.
    const Outcome drive = run("drive --data-dir " + dataDir(), input, pounceBinary(), "ulimit -f 400; ");
    const auto list = replies(drive.out);
    // Three replies show that the failed write did not end the session.
    ASSERT_EQ(list.size(), 3u) << drive.out;
    EXPECT_EQ(list[0]["ok"], false);
    // value returns an empty string when the field is absent, so a missing error fails the check
    // instead of throwing.
    EXPECT_NE(list[0].value("error", "").find("not saved"), std::string::npos) << list[0];
    EXPECT_EQ(list[2]["ok"], false) << "quit says that a write is unsaved";
    EXPECT_EQ(drive.exitCode, 3) << drive.err;
    EXPECT_NE(drive.err.find("not saved"), std::string::npos) << drive.err;

    // The headless run's first-run write, with another process holding the file's lock the whole time.
    const fs::path fresh = dir.path() / "fresh";
    // SQLite creates a missing database file but not a missing directory.
    fs::create_directories(fresh);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((fresh / "profile.sqlite3").c_str(), &other), SQLITE_OK);
    // In WAL mode readers are not blocked by a writer, so pounce can still open and read the
    // profile while its writes are refused. The table is made beforehand because pounce could not
    // create it under the lock.
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, "
                           "value) WITHOUT ROWID; BEGIN EXCLUSIVE",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const Outcome headless = run("--data-dir '" + fresh.string() + "'");
    // Closed only after the run has returned, so the lock covers the child's whole life. The open
    // transaction is rolled back.
    sqlite3_close(other);
    EXPECT_EQ(headless.exitCode, 3) << headless.err;
    EXPECT_NE(headless.err.find("not saved"), std::string::npos) << headless.err;
}

// --settings puts a file of settings over the build's, in every mode; a file with a mistake stops the game before
// it starts, naming the file and the key.
TEST_F(PounceExeTest, ASettingsFileReplacesBuildSettingsAndABadOneStopsEveryMode) {
    const fs::path mine = dir.path() / "mine.json";
    std::ofstream(mine) << R"({"packageName":"org.other.game","promo":{"moreApps":"http://127.0.0.1:9/more.json"}})";
    // Offline for downloads, while the device reads as online so the splash hands over.
    const std::string menu = R"({"cmd":"device","reachable":true})" "\n"
                             R"({"cmd":"until","scene":"MenuScene","timeout":30})" "\n" R"({"cmd":"step"})" "\n"
                             R"({"cmd":"call","op":"MainMenuManager.RateUsButtonEvent"})" "\n" R"({"cmd":"urls"})" "\n";
    Outcome r = run("drive --offline --settings '" + mine.string() + "' --data-dir " + dataDir(), menu);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto list = replies(r.out);
    ASSERT_EQ(list.size(), 5u) << r.out << r.err;
    EXPECT_EQ(list[1]["reached"], true);
    ASSERT_EQ(list[4]["urls"].size(), 1u) << list[4];
    EXPECT_EQ(list[4]["urls"][0]["url"], "https://store.example/store/apps/details?id=org.other.game");

    const fs::path bad = dir.path() / "bad.json";
    std::ofstream(bad) << R"({"promo":{"moreApps":"ftp://promo.example/more.json"}})";
    const fs::path missing = dir.path() / "none.json";
    for (const std::string mode : {"drive", "autoplay --levels 1", "play"}) {
        SCOPED_TRACE(mode);
        r = run(mode + " --settings '" + bad.string() + "' --data-dir " + dataDir(), R"({"cmd":"step"})" "\n");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(bad.string() + ": promo.moreApps must be an http or https address"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("\"ok\""), std::string::npos) << "no command ran: " << r.out;
        r = run(mode + " --settings '" + missing.string() + "' --data-dir " + dataDir(), R"({"cmd":"step"})" "\n");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(missing.string() + ": cannot be read"), std::string::npos) << r.err;
    }
    r = run("drive --settings '' --data-dir " + dataDir(), R"({"cmd":"step"})" "\n");
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find("--settings must name a file"), std::string::npos) << r.err;
}

// A data directory the game may read but not write (a profile of another user, a read-only mount): the game
// says so and stops before play, and the profile there is left exactly as it was, not taken for damage.
TEST_F(PounceExeTest, AReadOnlyDataDirectoryEndsWithAClearErrorAndLeavesTheProfileAsItWas) {
    // Root writes anywhere, so as root the game runs as another user.
    std::string asOther;
    if (::geteuid() == 0) {
        if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
        asOther = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    const fs::path earlier = dir.path() / "data", never = dir.path() / "never-written";
    const std::string quit = R"({"cmd":"quit"})" "\n";
    ASSERT_EQ(run("drive --data-dir " + dataDir(),
                  R"({"cmd":"set_prefs","prefs":{"TotalCoins":{"type":"int","value":750}}})" "\n" + quit)
                  .exitCode,
              0);
    fs::create_directories(never);
    std::vector<std::pair<fs::path, std::string>> before;
    for (const auto& e : fs::directory_iterator(earlier)) before.emplace_back(e.path(), slurp(e.path()));
    for (const auto& [file, bytes] : before) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    for (const fs::path& d : {earlier, never}) fs::permissions(d, readOnly);

    for (const fs::path& d : {earlier, never}) {
        const Outcome r = run("drive --data-dir '" + d.string() + "'", R"({"cmd":"step"})" "\n" + quit, pounceBinary(), asOther);
        EXPECT_EQ(r.exitCode, 2) << d << r.err;
        EXPECT_NE(r.err.find("the data directory " + d.string() + " is not writable"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "no command was answered as if the game ran";
    }
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(earlier)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, before.size()) << "nothing was moved aside or added";
    for (const auto& [file, bytes] : before) EXPECT_EQ(slurp(file), bytes) << file;
    for (const fs::path& d : {earlier, never}) fs::permissions(d, fs::perms::owner_all, fs::perm_options::add);
}

} // namespace
