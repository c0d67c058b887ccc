#pragma once
// A virtual X display for window tests: started by the test itself, so nothing else needs to run; the
// tests skip with a clear message when Xvfb is not installed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace testing_support {

class VirtualDisplay {
public:
    VirtualDisplay() {
        const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        std::string binary;
        for (const char* c : candidates)
            if (::access(c, X_OK) == 0) binary = c;
        if (binary.empty()) {
            reason_ = "Xvfb is not installed (scripts/install-deps installs it)";
            return;
        }
        // A display number of our own, free of sockets left by others.
        for (int n = 90 + static_cast<int>(::getpid() % 200); n < 400 && pid_ <= 0; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            const std::string display = ":" + std::to_string(n);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl(binary.c_str(), binary.c_str(), display.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
                        "tcp", "-noreset", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            pid_ = pid;
            for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1; // lost the race for this number: try the next
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (pid_ > 0) {
                display_ = display;
                ::setenv("DISPLAY", display.c_str(), 1);
            }
        }
        if (pid_ <= 0) reason_ = "Xvfb did not start";
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return pid_ > 0; }
    const std::string& reason() const { return reason_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string reason_;
};

} // namespace testing_support
