#pragma once
// The thread a simulated ad network answers on. Answers are scheduled for a moment of the engine's real-time
// clock; at every frame end the main thread hands the ones that are due to the worker, which runs them in
// due order (ties in scheduling order).
//
// Lockstep (the default) makes that frame end wait until the worker has run the batch: the callbacks still
// run on the worker, so the game's hand-off to the main thread is exercised, but what they post reaches the
// same frame of every run, which keeps replays and tests exact. Without lockstep the batch runs while the
// next frames do, as a real network's callbacks would; the ThreadSanitizer tests run that way.
//
// Thread-safe throughout, except frameEnd() and shutdown(), which are the main thread's.
#include "engine/engine.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace platform::ads {

class CallbackWorker {
public:
    // `name` opens the log line of a callback that threw.
    CallbackWorker(engine::Engine& engine, std::string name);
    ~CallbackWorker();
    CallbackWorker(const CallbackWorker&) = delete;
    CallbackWorker& operator=(const CallbackWorker&) = delete;

    // Runs `answer` on the worker once `delay` real seconds have passed from now (at a frame end, never
    // inside this call). After shutdown nothing is scheduled.
    void after(double delay, std::function<void()> answer);
    // The real time the last frame end saw; what "now" means for a call made off the main thread.
    double now() const;

    void setLockstep(bool on);
    bool lockstep() const;
    // Callbacks run on the main thread at the frame end instead (the network's "main-thread events" option).
    void setMainThreadEvents(bool on);
    // Blocks until every answer handed to the worker has run; answers not yet due stay scheduled.
    void waitIdle();
    // Answers scheduled or running.
    std::size_t pending() const;

    void frameEnd();
    void shutdown();

private:
    void run();
    void runOne(std::function<void()>& answer);

    engine::Engine& engine_;
    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::multimap<std::pair<double, std::uint64_t>, std::function<void()>> scheduled_;
    std::deque<std::function<void()>> ready_;
    std::uint64_t seq_ = 0;
    double now_ = 0.0;
    bool running_ = false; // the worker is inside an answer
    bool lockstep_ = true;
    bool mainThread_ = false;
    bool stopped_ = false;
    std::thread thread_;
};

} // namespace platform::ads
