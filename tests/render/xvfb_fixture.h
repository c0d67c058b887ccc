#pragma once
// Window tests run on a virtual display of their own: the first test that asks starts Xvfb on a free
// display number (it picks one and tells us through -displayfd), with Mesa's software renderer, and the
// server is stopped when the test program ends. Without Xvfb installed the tests are skipped, saying why.
#include "keep_drivers_loaded.h"

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

class VirtualDisplay {
public:
    // The display of this test program, started on first use; empty with `why` set when there is none.
    static const std::string& get(std::string* why) {
        static VirtualDisplay display;
        if (why) *why = display.why_;
        return display.name_;
    }

private:
    VirtualDisplay() {
        const std::string server = find("Xvfb");
        if (server.empty()) {
            why_ = "Xvfb is not installed (scripts/install-deps installs it)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            why_ = "cannot make a pipe for Xvfb";
            return;
        }
        // Its complaints about displays already taken (it tries until one is free) are noise unless it fails,
        // so they go to a file whose last line is the reason given when it does.
        char log[] = "/tmp/pounce-xvfb-XXXXXX";
        const int logFd = mkstemp(log);
        if (logFd >= 0) unlink(log);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            if (logFd >= 0) dup2(logFd, 2);
            const std::string fd = std::to_string(fds[1]);
            execl(server.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (pid_ < 0 || number.empty()) {
            why_ = "Xvfb did not start" + lastLine(logFd);
            if (logFd >= 0) close(logFd);
            return;
        }
        if (logFd >= 0) close(logFd);
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        keepDriversLoaded();
    }

    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    // ": " and the last line Xvfb wrote to `fd`, or nothing.
    static std::string lastLine(int fd) {
        if (fd < 0) return {};
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        lseek(fd, 0, SEEK_SET);
        while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (text.empty()) return {};
        const std::size_t start = text.rfind('\n');
        return ": " + text.substr(start == std::string::npos ? 0 : start + 1);
    }

    static std::string find(const std::string& program) {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        dirs += ":/usr/bin";
        std::size_t start = 0;
        while (start <= dirs.size()) {
            const std::size_t end = dirs.find(':', start);
            const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return {};
    }

    std::string name_;
    std::string why_;
    pid_t pid_ = -1;
};

// What a shell command puts before a program of ours that opens a window, so that under AddressSanitizer
// it keeps the GL drivers loaded too (keep_drivers_loaded.h); empty in other builds.
inline std::string windowProgramPrefix() {
#ifdef POUNCE_WINDOW_PRELOAD
    return "LD_PRELOAD='" POUNCE_WINDOW_PRELOAD "' ";
#else
    return {};
#endif
}

} // namespace testing_support

// Skips the test (GoogleTest), with the reason, when no virtual display can be had.
#define POUNCE_REQUIRE_DISPLAY()                                                                \
    do {                                                                                        \
        std::string why_no_display;                                                             \
        if (::testing_support::VirtualDisplay::get(&why_no_display).empty())                    \
            GTEST_SKIP() << "no virtual display: " << why_no_display;                           \
    } while (0)
