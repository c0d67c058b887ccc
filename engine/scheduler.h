#pragma once
// Delayed calls by name and routine resumptions. Timed entries sit in binary heaps ordered by due time and
// creation, so a frame with nothing due costs one comparison per heap; entries of stopped routines and
// cancelled calls are dropped lazily when they surface.
#include "engine/routine.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Engine;
class Component;
struct Operation;

struct DelayedCall {
    Component* target = nullptr;
    const Operation* op = nullptr;
    std::string name;
    std::function<void()> action; // engine-level calls (delayed destroy) have no target
    double rate = -1.0;           // < 0: once
    bool cancelled = false;
};

class Scheduler {
public:
    explicit Scheduler(Engine& engine);
    ~Scheduler();

    void invoke(Component& target, const Operation& op, std::string name, double delay, double rate);
    // Runs `action` after `delay` scaled seconds.
    void afterScaled(double delay, std::function<void()> action);

    RoutineHandle start(Component& owner, Routine routine);
    // Stops a routine; one that is running stops when it next suspends.
    void stop(RoutineHandle handle);
    bool isRunning(RoutineHandle handle) const;
    std::size_t runningRoutines() const { return tasks_.size(); }
    std::size_t pendingCalls() const;

    // Thread-safe: runs `action` on the main thread during the next frame.
    void post(std::function<void()> action);

    // Frame steps (see Engine::frame).
    void runDue();
    void runFixedWaiters();
    void runPosted();

    // Resumes a suspended frame of a routine that is still running.
    void resumeIfLive(std::uint64_t taskId, std::coroutine_handle<> h) { resume(taskId, h); }

    // Used by the awaitables of routine.h.
    void waitScaled(RoutineTask& task, std::coroutine_handle<> h, double seconds);
    void waitReal(RoutineTask& task, std::coroutine_handle<> h, double seconds);
    void waitFrame(RoutineTask& task, std::coroutine_handle<> h);
    void waitFixed(RoutineTask& task, std::coroutine_handle<> h);
    void waitUntil(RoutineTask& task, std::coroutine_handle<> h, std::function<bool()> predicate);

private:
    // Calls and routine waits keep heaps of their own (small entries sift fast) and share one sequence, so
    // merging what is due from both gives exactly the order of a single heap.
    struct TimedCall {
        double due;
        std::uint64_t seq;
        std::shared_ptr<DelayedCall> call;
    };
    struct TimedWait {
        double due;
        std::uint64_t seq;
        std::uint64_t task;
        std::coroutine_handle<> handle;
    };
    struct Later {
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };
    struct Waiting {
        std::uint64_t task;
        std::coroutine_handle<> handle;
        long frame;
        std::function<bool()> predicate;
    };

    template <class T>
    void push(std::vector<T>& heap, T entry);
    template <class T>
    void takeDue(std::vector<T>& heap, double now, std::vector<T>& out);
    void runScaled(double now);
    void runReal(double now);
    void fire(std::shared_ptr<DelayedCall>&& call);
    void resume(std::uint64_t taskId, std::coroutine_handle<> h);
    void finish(RoutineTask& task);
    RoutineTask* live(std::uint64_t taskId);

    Engine& engine_;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t nextTask_ = 1;
    std::vector<TimedCall> calls_;
    std::vector<TimedWait> scaled_;
    std::vector<TimedWait> real_;
    std::vector<Waiting> frameWaits_;
    std::vector<Waiting> fixedWaits_;
    std::vector<Waiting> untilWaits_;
    std::unordered_map<std::uint64_t, std::unique_ptr<RoutineTask>> tasks_;
    std::vector<TimedCall> dueCalls_;
    std::vector<TimedWait> dueWaits_;

    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
};

} // namespace engine
