/*
 * Answers wait in a map ordered by due time until a frame end moves the due ones, under one mutex,
 * to a queue that the worker thread drains, or runs them itself in main-thread mode. Time advances
 * only at frame ends, so nothing falls due between them. No answer runs while the mutex is held,
 * which lets a callback schedule further answers.
 */
#include "platform/ads_sdk/callback_worker.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace platform::ads {

CallbackWorker::CallbackWorker(engine::Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), now_(engine.time().realtimeSinceStartup()) {
    // Started in the body, once every member the thread reads has been initialised.
    thread_ = std::thread([this] { run(); });
}

CallbackWorker::~CallbackWorker() { shutdown(); }

void CallbackWorker::after(double delay, std::function<void()> answer) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    // Counted from the last frame end, not from the moment of the call: with now_ at 10.0, a delay
    // of 0.3 is due at 10.3. Zero, negative and NaN delays are due at the next frame end.
    const double due = now_ + (delay > 0.0 ? delay : 0.0);
    scheduled_.emplace(std::make_pair(due, ++seq_), std::move(answer));
}

double CallbackWorker::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void CallbackWorker::setLockstep(bool on) {
    std::lock_guard lock(mutex_);
    lockstep_ = on;
}

bool CallbackWorker::lockstep() const {
    std::lock_guard lock(mutex_);
    return lockstep_;
}

void CallbackWorker::setMainThreadEvents(bool on) {
    std::lock_guard lock(mutex_);
    mainThread_ = on;
}

void CallbackWorker::waitIdle() {
    std::unique_lock lock(mutex_);
    // running_ matters because an answer has already left ready_ while it executes.
    idle_.wait(lock, [this] { return stopped_ || (ready_.empty() && !running_); });
}

std::size_t CallbackWorker::pending() const {
    std::lock_guard lock(mutex_);
    return scheduled_.size() + ready_.size() + (running_ ? 1 : 0);
}

// Keeps exceptions inside: one escaping the worker's thread function would terminate the process.
void CallbackWorker::runOne(std::function<void()>& answer) {
    try {
        answer();
    } catch (const std::exception& e) {
        // The log is the main thread's.
        engine_.post([this, text = std::string(e.what())] {
            engine_.log().error(name_ + ": a callback failed: " + text);
        });
    } catch (...) {
        engine_.post([this] { engine_.log().error(name_ + ": a callback failed"); });
    }
}

void CallbackWorker::frameEnd() {
    std::vector<std::function<void()>> mine;
    bool handed = false;
    bool wait = false;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        now_ = engine_.time().realtimeSinceStartup();
        // The largest sequence number makes the bound include every answer due exactly now: at
        // 2.0, key (2.0, 7) is taken and (2.1, 3) stays.
        auto end = scheduled_.upper_bound({now_, UINT64_MAX});
        for (auto it = scheduled_.begin(); it != end; ++it) {
            if (mainThread_) {
                mine.push_back(std::move(it->second));
            } else {
                ready_.push_back(std::move(it->second));
                handed = true;
            }
        }
        scheduled_.erase(scheduled_.begin(), end);
        // An idle frame costs no wake-up and no wait: most frames hand nothing over.
        wait = lockstep_ && !mainThread_ && (handed || running_ || !ready_.empty());
    }
    if (handed) wake_.notify_one();
    // Answers scheduled by these callbacks wait for a later frame end, as on the worker.
    for (auto& answer : mine) runOne(answer);
    if (wait) waitIdle();
}

void CallbackWorker::shutdown() {
    {
        std::lock_guard lock(mutex_);
        // Makes a repeated call harmless, such as the destructor's after an explicit shutdown.
        if (stopped_ && !thread_.joinable()) return;
        stopped_ = true;
    }
    wake_.notify_all();
    idle_.notify_all();
    // Joined without the mutex, which the worker needs to finish its current answer.
    if (thread_.joinable()) thread_.join();
    // Callbacks hold the game's captures; they go here, on the main thread, now that the worker is gone.
    std::lock_guard lock(mutex_);
    scheduled_.clear();
    ready_.clear();
}

void CallbackWorker::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopped_ || !ready_.empty(); });
        // Tested before the queue is read, so answers still queued at shutdown are dropped, not
        // run.
        if (stopped_) break;
        auto answer = std::move(ready_.front());
        ready_.pop_front();
        running_ = true;
        lock.unlock();
        runOne(answer);
        answer = nullptr; // its captures go on this thread, before the batch counts as done
        lock.lock();
        running_ = false;
        if (ready_.empty()) idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
}

} // namespace platform::ads
