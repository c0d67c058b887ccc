// A writer process is killed with SIGKILL at random moments; every write it reported must be in the store.
#include "engine/log.h"
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>

#ifndef PREFS_WRITER_PATH
#error "PREFS_WRITER_PATH must name the prefs_writer executable"
#endif

// Each round starts a writer process on the same store, follows its progress lines through a pipe,
// kills it and compares the store with a model built from those lines. Writer owns the process and
// the pipe and hands complete lines to Model, which turns them through parseOp into the expected
// contents. What is left in the pipe is read after the kill, so the model is complete before
// integrityCheck and Prefs look at the file. Model and file carry over between rounds, so a writer
// starts on the store its predecessor left when it was killed.
extern char** environ;

namespace engine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Op {
    std::string key;
    std::optional<PrefValue> value; // empty: the key was deleted
};

// Splits at the first two spaces only, so a string value may contain spaces: "name string a b"
// gives the key "name" and the value "a b". A key cannot contain one. A deletion needs the second
// space too, as in "k del ", or the line is rejected.
Op parseOp(std::string_view line) {
    const size_t first = line.find(' ');
    // Without a first space, first + 1 wraps around to 0 and this search fails as well.
    const size_t second = line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        throw std::runtime_error("bad writer line: " + std::string(line));
    Op op{std::string(line.substr(0, first)), std::nullopt};
    const std::string_view type = line.substr(first + 1, second - first - 1);
    const std::string_view text = line.substr(second + 1);
    if (type == "int") {
        int value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        op.value = value;
    } else if (type == "float") {
        float value = 0;
        // from_chars needs no terminating null, which a view into a line does not have, and it
        // ignores the locale's decimal sign.
        std::from_chars(text.data(), text.data() + text.size(), value);
        op.value = value;
    } else if (type == "string") {
        op.value = std::string(text);
    } else if (type != "del") {
        throw std::runtime_error("bad writer line: " + std::string(line));
    }
    return op;
}

// What the parent knows of the store: every completed write, plus the one that may be in flight.
struct Model {
    std::map<std::string, PrefValue> values;
    std::optional<Op> pending;
    long completed = 0;
    bool ready = false;

    void apply(std::string_view line) {
        if (line == "ready") {
            ready = true;
        } else if (line.starts_with("> ")) {
            pending = parseOp(line.substr(2));
        } else {
            // A line without the "> " prefix reports a finished write. It is applied from its own
            // text, and the write announced before it is no longer in flight.
            const Op op = parseOp(line);
            if (op.value) values[op.key] = *op.value;
            else values.erase(op.key);
            pending.reset();
            ++completed;
        }
    }
};

class Writer {
public:
    Writer(const fs::path& file, int seed) {
        int fds[2];
        // Both ends close on exec, so the child keeps only the copy that dup2 places on its
        // standard output.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string program = PREFS_WRITER_PATH, path = file.string(), seedText = std::to_string(seed);
        char* argv[] = {program.data(), path.data(), seedText.data(), nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // While the parent holds a write end, the pipe never reports end of output, and reading
        // after the kill would last until its deadline.
        close(fds[1]);
        fd_ = fds[0];
        // posix_spawn returns the error number instead of setting errno. A constructor that throws
        // gets no destructor call, so the read end is closed here.
        if (rc != 0) {
            close(fd_);
            throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
        }
    }
    // kill() resets pid_ to -1, so only a writer still running, for example after a failed
    // assertion, is killed and reaped here.
    ~Writer() {
        if (pid_ > 0) kill();
        close(fd_);
    }

    // Feeds complete lines to `model` until `until` returns true or `deadline` passes; false on end of output.
    template <class Until> bool read(Model& model, Clock::time_point deadline, Until until) {
        while (!until()) {
            // Rounding up keeps the last fraction from becoming 0 and ending the wait early: 0.4
            // ms left gives a poll of 1 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return true;
            pollfd poller{fd_, POLLIN, 0};
            if (poll(&poller, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[65536];
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got <= 0) return false;
            buffer_.append(chunk, static_cast<size_t>(got));
            // A chunk may end inside a line; that tail stays in buffer_ until more arrives. The
            // erase follows the apply, so the view into buffer_ is valid during the call.
            for (size_t end; (end = buffer_.find('\n')) != std::string::npos; buffer_.erase(0, end + 1))
                model.apply(std::string_view(buffer_).substr(0, end));
        }
        return true;
    }

    // SIGKILL, then the lines already in the pipe; returns the wait status.
    int kill(Model* model = nullptr) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (model) read(*model, Clock::now() + std::chrono::seconds(5), [] { return false; });
        return status;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

std::string integrityCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    // A failed open can still leave a handle to close, and closing null does nothing.
    sqlite3_close(db);
    return result;
}

// Removed however the test ends, so a failed run leaves nothing behind.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "prefs_durability-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(PrefsDurabilityTest, KilledWriterLosesNoReportedWrite) {
    const TempDir dir;
    const fs::path file = dir.path / "profile.sqlite3";

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> windowMs(2, 30);
    Model model;
    constexpr int kRounds = 60;
    int roundsWithWrites = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        model.ready = false;
        const long before = model.completed;
        {
            Writer writer(file, round);
            ASSERT_TRUE(writer.read(model, Clock::now() + std::chrono::seconds(10), [&] { return model.ready; }))
                << "the writer exited before it was ready";
            // read() also returns true when the deadline passes, so readiness needs its own check.
            ASSERT_TRUE(model.ready) << "the writer did not open the store in time";
            // The kill lands at a random point of the write stream, not while the store is opening.
            writer.read(model, Clock::now() + std::chrono::milliseconds(windowMs(random)), [] { return false; });
            const int status = writer.kill(&model);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own";
        }
        if (model.completed > before) ++roundsWithWrites;
        // Runs before Prefs opens the file, so it examines what the kill left behind.
        ASSERT_EQ(integrityCheck(file), "ok");

        Log log{LogLevel::Off};
        Prefs prefs(file, log);
        EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
        std::map<std::string, PrefValue> stored;
        for (auto& entry : prefs.entries()) stored.emplace(std::move(entry.key), std::move(entry.value));
        // The write in flight at the kill may or may not have landed; both outcomes are correct.
        if (model.pending) {
            const std::string& key = model.pending->key;
            const auto it = stored.find(key);
            const std::optional<PrefValue> found = it == stored.end() ? std::nullopt : std::optional(it->second);
            const auto was = model.values.find(key);
            const std::optional<PrefValue> old = was == model.values.end() ? std::nullopt : std::optional(was->second);
            // An empty optional stands for a missing key. With 3 stored and a write of 4 in
            // flight, 3 and 4 both pass; with a deletion in flight, 3 and a missing key pass.
            EXPECT_TRUE(found == old || found == model.pending->value) << "key " << key;
            // The model takes over what the store really holds, so the comparison below is exact
            // and the next round starts from the true state.
            model.values.erase(key);
            if (found) model.values.emplace(key, *found);
        }
        ASSERT_EQ(stored, model.values);
        // Left set, it would still excuse this key in a next round whose writer reported no write
        // at all.
        model.pending.reset();
    }
    // The first write after a checkpoint syncs the new journal and can outlast a short window under load.
    EXPECT_GE(roundsWithWrites, kRounds / 2) << "too few kills landed among the writes to prove anything";
}

} // namespace
} // namespace engine
