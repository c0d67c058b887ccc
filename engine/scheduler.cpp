#include "engine/scheduler.h"

#include "engine/engine.h"

#include <algorithm>

namespace engine {

namespace {
// Sums of float frame lengths land a hair short of a due time that is "exactly" reached.
constexpr double kDueSlack = 1e-7;
} // namespace

Scheduler::Scheduler(Engine& engine) : engine_(engine) {}

Scheduler::~Scheduler() {
    for (auto& [id, task] : tasks_)
        if (task->root) task->root.destroy();
}

void Scheduler::push(std::vector<Timed>& heap, Timed entry) {
    heap.push_back(std::move(entry));
    std::push_heap(heap.begin(), heap.end(), Later{});
}

void Scheduler::invoke(Component& target, const Operation& op, std::string name, double delay, double rate) {
    auto call = std::make_shared<DelayedCall>();
    call->target = &target;
    call->op = &op;
    call->name = std::move(name);
    call->rate = rate;
    target.invokes_.push_back(call);
    push(scaled_, Timed{engine_.time().time() + delay, nextSeq_++, std::move(call), 0, {}});
}

void Scheduler::afterScaled(double delay, std::function<void()> action) {
    auto call = std::make_shared<DelayedCall>();
    call->action = std::move(action);
    push(scaled_, Timed{engine_.time().time() + std::max(0.0, delay), nextSeq_++, std::move(call), 0, {}});
}

std::size_t Scheduler::pendingCalls() const {
    return static_cast<std::size_t>(std::count_if(scaled_.begin(), scaled_.end(),
                                                  [](const Timed& t) { return t.call && !t.call->cancelled; }));
}

RoutineHandle Scheduler::start(Component& owner, Routine routine) {
    auto handle = routine.release();
    auto task = std::make_unique<RoutineTask>();
    task->id = nextTask_++;
    task->scheduler = this;
    task->owner = &owner;
    task->root = handle;
    handle.promise().task = task.get();
    const auto id = task->id;
    owner.routines_.push_back(id);
    tasks_.emplace(id, std::move(task));
    resume(id, handle);
    return RoutineHandle{id};
}

RoutineTask* Scheduler::live(std::uint64_t taskId) {
    auto it = tasks_.find(taskId);
    return it == tasks_.end() || it->second->stopped ? nullptr : it->second.get();
}

bool Scheduler::isRunning(RoutineHandle handle) const {
    auto it = tasks_.find(handle.id);
    return it != tasks_.end() && !it->second->stopped && !it->second->finished;
}

void Scheduler::stop(RoutineHandle handle) {
    auto it = tasks_.find(handle.id);
    if (it == tasks_.end()) return;
    RoutineTask& task = *it->second;
    task.stopped = true;
    if (!task.running) finish(task);
}

void Scheduler::finish(RoutineTask& task) {
    auto root = Routine::Handle::from_address(task.root.address());
    if (task.finished && !task.stopped && root.promise().error) {
        try {
            std::rethrow_exception(root.promise().error);
        } catch (const std::exception& e) {
            engine_.reportFailure(*task.owner, "routine", &e);
        } catch (...) {
            engine_.reportFailure(*task.owner, "routine", nullptr);
        }
    }
    std::erase(task.owner->routines_, task.id);
    const auto id = task.id;
    root.destroy();
    tasks_.erase(id); // `task` is gone from here on
}

void Scheduler::resume(std::uint64_t taskId, std::coroutine_handle<> h) {
    RoutineTask* task = live(taskId);
    if (!task) return;
    task->running = true;
    h.resume();
    task->running = false;
    if (task->finished || task->stopped) finish(*task);
}

void Scheduler::waitScaled(RoutineTask& task, std::coroutine_handle<> h, double s) {
    push(scaled_, Timed{engine_.time().time() + std::max(0.0, s), nextSeq_++, nullptr, task.id, h});
}

void Scheduler::waitReal(RoutineTask& task, std::coroutine_handle<> h, double s) {
    push(real_, Timed{engine_.time().realtimeSinceStartup() + std::max(0.0, s), nextSeq_++, nullptr, task.id, h});
}

void Scheduler::waitFrame(RoutineTask& task, std::coroutine_handle<> h) {
    frameWaits_.push_back(Waiting{task.id, h, engine_.time().frameCount(), {}});
}

void Scheduler::waitFixed(RoutineTask& task, std::coroutine_handle<> h) {
    fixedWaits_.push_back(Waiting{task.id, h, 0, {}});
}

void Scheduler::waitUntil(RoutineTask& task, std::coroutine_handle<> h, std::function<bool()> predicate) {
    untilWaits_.push_back(Waiting{task.id, h, 0, std::move(predicate)});
}

void Scheduler::fire(const std::shared_ptr<DelayedCall>& call) {
    if (call->action) {
        try {
            call->action();
        } catch (const std::exception& e) {
            engine_.log().error(std::string("delayed action failed: ") + e.what());
        }
        return;
    }
    Component& target = *call->target;
    const bool repeat = call->rate > 0;
    if (!repeat) std::erase(target.invokes_, call);
    engine_.guarded(target, call->name.c_str(), [&] { call->op->fn(&target, {}); });
    if (repeat && !call->cancelled && !target.destroyed_)
        push(scaled_, Timed{engine_.time().time() + call->rate, nextSeq_++, call, 0, {}});
}

void Scheduler::runHeap(std::vector<Timed>& heap, double now) {
    // Take everything due first: what the calls schedule now waits for a later frame.
    dueScratch_.clear();
    while (!heap.empty() && heap.front().due <= now + kDueSlack) {
        std::pop_heap(heap.begin(), heap.end(), Later{});
        dueScratch_.push_back(std::move(heap.back()));
        heap.pop_back();
    }
    if (dueScratch_.empty()) return;
    auto due = std::move(dueScratch_);
    for (auto& entry : due) {
        if (entry.call) {
            if (!entry.call->cancelled) fire(entry.call);
        } else {
            resume(entry.task, entry.handle);
        }
    }
    due.clear();
    dueScratch_ = std::move(due); // keep the capacity
}

void Scheduler::runDue() {
    runHeap(scaled_, engine_.time().time());
    runHeap(real_, engine_.time().realtimeSinceStartup());

    if (!frameWaits_.empty()) {
        const long frame = engine_.time().frameCount();
        auto waits = std::exchange(frameWaits_, {});
        for (auto& w : waits) {
            if (w.frame < frame) resume(w.task, w.handle);
            else frameWaits_.push_back(w);
        }
    }
    if (!untilWaits_.empty()) {
        auto waits = std::exchange(untilWaits_, {});
        for (auto& w : waits) {
            RoutineTask* task = live(w.task);
            if (!task) continue;
            bool ready = false;
            try {
                ready = w.predicate();
            } catch (const std::exception& e) {
                engine_.reportFailure(*task->owner, "routine wait", &e);
                stop(RoutineHandle{w.task});
                continue;
            }
            if (ready) resume(w.task, w.handle);
            else untilWaits_.push_back(std::move(w));
        }
    }
}

void Scheduler::runFixedWaiters() {
    if (fixedWaits_.empty()) return;
    auto waits = std::exchange(fixedWaits_, {});
    for (auto& w : waits) resume(w.task, w.handle);
}

void Scheduler::post(std::function<void()> action) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(action));
}

void Scheduler::runPosted() {
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(postedMutex_);
        actions.swap(posted_);
    }
    for (auto& action : actions) {
        try {
            action();
        } catch (const std::exception& e) {
            engine_.log().error(std::string("posted action failed: ") + e.what());
        }
    }
}

namespace detail {
void waitScaled(RoutineTask& t, std::coroutine_handle<> h, double s) { t.scheduler->waitScaled(t, h, s); }
void waitReal(RoutineTask& t, std::coroutine_handle<> h, double s) { t.scheduler->waitReal(t, h, s); }
void waitFrame(RoutineTask& t, std::coroutine_handle<> h) { t.scheduler->waitFrame(t, h); }
void waitFixed(RoutineTask& t, std::coroutine_handle<> h) { t.scheduler->waitFixed(t, h); }
void waitUntil(RoutineTask& t, std::coroutine_handle<> h, std::function<bool()> p) {
    t.scheduler->waitUntil(t, h, std::move(p));
}
ResumeToken tokenFor(RoutineTask& t, std::coroutine_handle<> h) { return ResumeToken{t.scheduler, t.id, h}; }
void resume(const ResumeToken& token) {
    if (token.scheduler) token.scheduler->resumeIfLive(token.task, token.handle);
}
} // namespace detail

} // namespace engine
