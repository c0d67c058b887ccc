#pragma once
// The game as a child process under the soak: `pounce drive` with its standard input and output on pipes,
// one request at a time, killed with SIGKILL whenever the soak's trigger says so.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soak {

using Clock = std::chrono::steady_clock;

// How a request ended when no reply came.
enum class Outcome { Replied, Killed, Exited, Hung };

class GameProcess {
public:
    // Starts `program args...`, its standard error appended to `errFile`; throws std::runtime_error.
    GameProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& errFile);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // When to kill the game while a request waits for its reply.
    struct Trigger {
        std::function<bool()> shouldKill;
        int wakeFd = -1;   // asked again whenever this becomes readable (when not -1)
        bool spin = false; // asked without pause: a kill a few microseconds after the moment it waits for
    };

    // Sends `line` and waits for its reply. While waiting, the trigger is asked at least every millisecond;
    // once it answers true the game is killed. A game silent for `hangAfter` is killed too and reported Hung.
    Outcome request(std::string_view line, std::string& reply, const Trigger& trigger,
                    std::chrono::milliseconds hangAfter);

    // SIGKILL now (when still running) and reap it.
    void kill();
    bool running() const { return pid_ > 0; }
    // The wait status once it ended.
    int status() const { return status_; }

private:
    void reap(bool block);

    pid_t pid_ = -1;
    int in_ = -1;  // the game's standard input
    int out_ = -1; // the game's standard output
    int status_ = 0;
    std::string buffer_;
};

} // namespace soak
