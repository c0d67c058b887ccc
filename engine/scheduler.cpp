/*
 * Runs delayed calls, routines and posted actions at set steps of the frame. start() moves a
 * coroutine into a RoutineTask owned by tasks_ and runs it to its first wait; the awaitables then
 * reach the wait functions through detail, which file its handle with the task id in a heap or
 * list. runDue() and runFixedWaiters() take entries out and pass them to resume(), which looks the
 * id up again, so an entry left by a stopped routine is dropped without touching its handle.
 * finish() destroys the coroutine once it has ended or been stopped.
 */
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
    // Routines that ended were removed by finish(), so what is left here is suspended and is
    // destroyed once.
    for (auto& [id, task] : tasks_)
        if (task->root) task->root.destroy();
}

template <class T>
void Scheduler::push(std::vector<T>& heap, T entry) {
    heap.push_back(std::move(entry));
    // Later orders by latest first, which makes the standard max-heap keep the earliest due entry
    // at the front.
    std::push_heap(heap.begin(), heap.end(), Later{});
}

template <class T>
void Scheduler::takeDue(std::vector<T>& heap, double now, std::vector<T>& out) {
    out.clear();
    // With now at 2.0, an entry due at 2.00000005 is taken and one due at 2.001 stays.
    while (!heap.empty() && heap.front().due <= now + kDueSlack) {
        std::pop_heap(heap.begin(), heap.end(), Later{});
        // pop_heap has moved the earliest entry to the back, so `out` ends up sorted by due time,
        // then by sequence.
        out.push_back(std::move(heap.back()));
        heap.pop_back();
    }
}

void Scheduler::invoke(Component& target, const Operation& op, std::string name, double delay, double rate) {
    // The heap and the target's invokes_ list share this object, so a cancelled flag set through
    // one is seen through the other.
    auto call = std::make_shared<DelayedCall>();
    call->target = &target;
    call->op = &op;
    call->name = std::move(name);
    call->rate = rate;
    target.invokes_.push_back(call);
    push(calls_, TimedCall{engine_.time().time() + delay, nextSeq_++, std::move(call)});
}

void Scheduler::afterScaled(double delay, std::function<void()> action) {
    auto call = std::make_shared<DelayedCall>();
    call->action = std::move(action);
    push(calls_, TimedCall{engine_.time().time() + std::max(0.0, delay), nextSeq_++, std::move(call)});
}

std::size_t Scheduler::pendingCalls() const {
    // Cancelled calls stay in the heap until they come due, so the heap's size would count too
    // many.
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [](const TimedCall& t) { return !t.call->cancelled; }));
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
    // The id goes into both the owner's list and tasks_ before the first resume: a body without
    // waits ends inside resume(), and finish() removes it from both. The handle returned below
    // then names a routine that is no longer running.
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
    // A routine that stops itself, or is stopped by code it calls, is still executing its own
    // frame, which must not be destroyed yet. The flag makes resume() finish it once control comes
    // back; a suspended one is finished right here.
    task.stopped = true;
    if (!task.running) finish(task);
}

void Scheduler::finish(RoutineTask& task) {
    // The stored handle has no promise type; it is rebuilt as a typed one to reach the error.
    auto root = Routine::Handle::from_address(task.root.address());
    // An error is reported only when the routine ran to its end; one left in a stopped routine is
    // dropped.
    if (task.finished && !task.stopped && root.promise().error)
        engine_.guarded(*task.owner, "routine", [&] { std::rethrow_exception(root.promise().error); });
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
    // `task` is still valid after h.resume(), because a stop() made meanwhile sees running and
    // leaves the destruction to this line.
    if (task->finished || task->stopped) finish(*task);
}

void Scheduler::waitScaled(RoutineTask& task, std::coroutine_handle<> h, double s) {
    // A zero or negative wait is due at once, yet it resumes only when runScaled() next collects
    // what is due.
    push(scaled_, TimedWait{engine_.time().time() + std::max(0.0, s), nextSeq_++, task.id, h});
}

void Scheduler::waitReal(RoutineTask& task, std::coroutine_handle<> h, double s) {
    push(real_, TimedWait{engine_.time().realtimeSinceStartup() + std::max(0.0, s), nextSeq_++, task.id, h});
}

void Scheduler::waitFrame(RoutineTask& task, std::coroutine_handle<> h) {
    // The frame number is kept so that runDue() can tell this frame's waits from older ones.
    frameWaits_.push_back(Waiting{task.id, h, engine_.time().frameCount(), {}});
}

void Scheduler::waitFixed(RoutineTask& task, std::coroutine_handle<> h) {
    fixedWaits_.push_back(Waiting{task.id, h, 0, {}});
}

void Scheduler::waitUntil(RoutineTask& task, std::coroutine_handle<> h, std::function<bool()> predicate) {
    untilWaits_.push_back(Waiting{task.id, h, 0, std::move(predicate)});
}

void Scheduler::fire(std::shared_ptr<DelayedCall>&& call) {
    if (call->action) {
        engine_.guarded("delayed action", call->action);
        return;
    }
    Component& target = *call->target;
    const bool repeat = call->rate > 0;
    // A one-shot call leaves the target's list before it runs, so the operation finds only calls
    // that are still to come.
    if (!repeat) std::erase(target.invokes_, call);
    try {
        call->op->fn(&target, {});
    } catch (...) {
        engine_.reportFailure(&target, "delayed call " + call->name); // named only when it failed
    }
    // The call itself may have cancelled the repeat or destroyed its target, so both are checked
    // after it returns.
    if (repeat && !call->cancelled && !target.destroyed_) {
        // The next due time counts from now, not from the old due time: with a rate of 0.5, a call
        // due at 1.0 but fired at 1.02 is next due at 1.52. A long frame therefore gives one call,
        // not a burst to catch up.
        const double due = engine_.time().time() + call->rate;
        push(calls_, TimedCall{due, nextSeq_++, std::move(call)});
    }
}

void Scheduler::runScaled(double now) {
    // Take everything due first: what the calls schedule now waits for a later frame.
    takeDue(calls_, now, dueCalls_);
    takeDue(scaled_, now, dueWaits_);
    if (dueCalls_.empty() && dueWaits_.empty()) return;
    auto calls = std::move(dueCalls_);
    auto waits = std::move(dueWaits_);
    std::size_t i = 0, j = 0;
    while (i < calls.size() || j < waits.size()) {
        // Merges the two sorted lists. For a call with due 2.0 and sequence 7 against a wait with
        // due 2.0 and sequence 5, the wait goes first.
        const bool callFirst = j == waits.size() || (i < calls.size() && !Later{}(calls[i], waits[j]));
        if (callFirst) {
            auto& entry = calls[i++];
            // Checked at its turn, not when collected, so a call cancelled by an earlier one in
            // this same pass does not fire.
            if (!entry.call->cancelled) fire(std::move(entry.call));
        } else {
            const auto& wait = waits[j++];
            resume(wait.task, wait.handle);
        }
    }
    calls.clear();
    waits.clear();
    dueCalls_ = std::move(calls); // keep the capacity
    dueWaits_ = std::move(waits);
}

void Scheduler::runReal(double now) {
    takeDue(real_, now, dueWaits_);
    if (dueWaits_.empty()) return;
    auto waits = std::move(dueWaits_);
    for (const auto& wait : waits) resume(wait.task, wait.handle);
    waits.clear();
    dueWaits_ = std::move(waits);
}

void Scheduler::runDue() {
    runScaled(engine_.time().time());
    runReal(engine_.time().realtimeSinceStartup());

    if (!frameWaits_.empty()) {
        const long frame = engine_.time().frameCount();
        // The list is swapped out, since resumed routines may add new frame waits while this loop
        // runs.
        auto waits = std::exchange(frameWaits_, {});
        for (auto& w : waits) {
            // A wait made in frame 12 resumes when the count is 13; one made earlier in this same
            // frame, perhaps by runScaled() above, goes back on the list.
            if (w.frame < frame) resume(w.task, w.handle);
            else frameWaits_.push_back(w);
        }
    }
    if (!untilWaits_.empty()) {
        auto waits = std::exchange(untilWaits_, {});
        for (auto& w : waits) {
            // Looked up before the predicate is called, so a stopped routine's condition is not
            // evaluated any more.
            RoutineTask* task = live(w.task);
            if (!task) continue;
            bool ready = false;
            if (!engine_.guarded(*task->owner, "routine wait", [&] { ready = w.predicate(); })) {
                // A predicate that fails ends its routine, which is suspended here and so is
                // destroyed at once.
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
    // A routine that waits for a fixed step again while being resumed goes into the new list and
    // runs at the next step.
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
        // The lock covers only the swap. An action may therefore call post() without deadlocking,
        // and what it posts runs at the next runPosted().
        actions.swap(posted_);
    }
    for (auto& action : actions) engine_.guarded("posted action", action);
}

namespace detail {
void waitScaled(RoutineTask& t, std::coroutine_handle<> h, double s) { t.scheduler->waitScaled(t, h, s); }
void waitReal(RoutineTask& t, std::coroutine_handle<> h, double s) { t.scheduler->waitReal(t, h, s); }
void waitFrame(RoutineTask& t, std::coroutine_handle<> h) { t.scheduler->waitFrame(t, h); }
void waitFixed(RoutineTask& t, std::coroutine_handle<> h) { t.scheduler->waitFixed(t, h); }
void waitUntil(RoutineTask& t, std::coroutine_handle<> h, std::function<bool()> p) {
    t.scheduler->waitUntil(t, h, std::move(p));
}
// The token carries the task id beside the handle, so resuming after the routine has ended does
// nothing; a token without a scheduler is ignored too.
ResumeToken tokenFor(RoutineTask& t, std::coroutine_handle<> h) { return ResumeToken{t.scheduler, t.id, h}; }
void resume(const ResumeToken& token) {
    if (token.scheduler) token.scheduler->resumeIfLive(token.task, token.handle);
}
} // namespace detail

} // namespace engine
