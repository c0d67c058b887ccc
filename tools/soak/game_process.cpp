/*
 * Runs a child program over two pipes and trades one line of request for one line of reply. The
 * constructor spawns it, request() writes a line and then polls for the answer while asking the
 * trigger whether to kill, and the end of the child is collected by reap(). A positive pid_ means
 * a child not yet reaped; every path that ends it sets pid_ to -1, after which requests report
 * Exited and kill() does nothing. Bytes read past a reply's newline stay in buffer_ for the next
 * request.
 */
#include "game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace soak {

GameProcess::GameProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& errFile) {
    int toGame[2], fromGame[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies dup2 makes on
    // descriptors 0 and 1 do not inherit the flag and stay open.
    if (pipe2(toGame, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    if (pipe2(fromGame, O_CLOEXEC) != 0) {
        close(toGame[0]);
        close(toGame[1]);
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toGame[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromGame[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> argStrings{program.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken only after argStrings is complete, since a later insertion could move
    // the strings.
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toGame[0]);
    // If the parent kept this write end, reading the child's output would never reach end of file
    // after the child died.
    close(fromGame[1]);
    in_ = toGame[1];
    out_ = fromGame[0];
    // posix_spawn returns its error number instead of setting errno. The destructor does not run
    // when a constructor throws, so the pipes are closed here.
    if (rc != 0) {
        pid_ = -1;
        close(in_);
        close(out_);
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
    }
}

GameProcess::~GameProcess() {
    kill();
    close(in_);
    close(out_);
}

void GameProcess::reap(bool block) {
    if (pid_ <= 0) return;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (done == pid_) {
        status_ = status;
        // Once reaped, the number may be given to another process, so it must not be signalled
        // again.
        pid_ = -1;
    }
}

void GameProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap(true);
}

Outcome GameProcess::request(std::string_view line, std::string& reply, const Trigger& trigger,
                             std::chrono::milliseconds hangAfter) {
    if (pid_ <= 0) return Outcome::Exited;
    std::string text(line);
    text += '\n';
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { // the game is gone: its output tells the rest
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Set once, after the request is written; partial output does not extend it.
    const auto hangAt = Clock::now() + hangAfter;
    for (;;) {
        // Looked at before the trigger, so a complete reply already in the buffer counts as
        // Replied even if the kill is due.
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            reply = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return Outcome::Replied;
        }
        if (trigger.shouldKill()) {
            kill();
            return Outcome::Killed;
        }
        if (Clock::now() > hangAt) {
            kill();
            return Outcome::Hung;
        }
        pollfd fds[2] = {{out_, POLLIN, 0}, {trigger.wakeFd, POLLIN, 0}};
        const int ready = poll(fds, trigger.wakeFd >= 0 ? 2 : 1, trigger.spin ? 0 : 1);
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        // A wake-up from wakeFd alone goes back to ask the trigger. POLLHUP and POLLERR still lead
        // to a read, which is how the end of the output is noticed.
        if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char chunk[65536];
        const ssize_t got = ::read(out_, chunk, sizeof chunk);
        if (got > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            reap(true); // standard output closed: the game ended by itself
            return Outcome::Exited;
        }
    }
}

} // namespace soak
