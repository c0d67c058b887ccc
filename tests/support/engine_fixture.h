#pragma once
// A fresh engine per test, with its data directory in a temporary folder, and an exact frame loop.
#include "engine/engine.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace testing_support {

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine_(std::make_unique<engine::Engine>(config())) {}

    engine::EngineConfig config() const {
        engine::EngineConfig c;
        c.dataDir = dir_.path();
        c.seed = 7;
        c.echoLevel = engine::LogLevel::Off;
        // A test may talk to a server of its own, never to the internet.
        c.loopbackOnly = true;
        return c;
    }

    engine::Engine& engine() { return *engine_; }
    // Replaces the engine by a new one on the same data directory (a restart of the game).
    void restart() {
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>(config());
    }

    void stepFrames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }
    // Frames of `dt` until `seconds` of real time have passed.
    void stepSeconds(double seconds, double dt = 1.0 / 60.0) {
        const int frames = static_cast<int>(std::llround(seconds / dt));
        stepFrames(frames, dt);
    }

    // Frames of 1/60 s, paced in real time (for transfers and threads that really run), until `done` holds or
    // `limit` passes; false when it did not hold.
    template <class Pred>
    bool runRealTimeUntil(Pred done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine_->frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A component configured before it wakes, as scene data is.
    template <class T>
    T& place(const std::string& name, const std::function<void(T&)>& configure = {}) {
        auto& obj = engine().createObject(name);
        obj.setActive(false);
        auto& c = obj.addComponent<T>();
        if (configure) configure(c);
        obj.setActive(true);
        return c;
    }

    TempDir dir_;
    std::unique_ptr<engine::Engine> engine_;
};

} // namespace testing_support
