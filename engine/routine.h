#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the engine's scheduler.
//
//   engine::Routine Blink() { while (true) { co_await engine::seconds(0.5f); toggle(); } }
//   startRoutine(Blink());
//
// A Routine is lazy; startRoutine runs it at once up to its first wait. Awaiting another Routine runs that
// one inline and resumes the caller when it returns (or rethrows what it threw). Stopping a routine destroys
// its frame together with every nested routine it is waiting on; a routine that stops itself while running
// is destroyed as soon as it suspends.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Scheduler;
class Component;

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// Book-keeping of one started routine (its outermost frame), kept by the scheduler.
struct RoutineTask {
    std::uint64_t id = 0;
    Scheduler* scheduler = nullptr;
    Component* owner = nullptr;
    std::coroutine_handle<> root;
    bool running = false;
    bool finished = false;
    bool stopped = false;
};

class Routine {
public:
    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) return p.continuation;
                if (p.task) p.task->finished = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    // Hands the frame over to the scheduler.
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a routine from another routine.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        handle_.promise().task = parent.promise().task;
        handle_.promise().continuation = parent;
        return handle_;
    }
    void await_resume() {
        if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    }

private:
    explicit Routine(Handle h) : handle_(h) {}
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
// Registers a suspended routine frame with the scheduler of its task.
void waitScaled(RoutineTask& task, std::coroutine_handle<> h, double seconds);
void waitReal(RoutineTask& task, std::coroutine_handle<> h, double seconds);
void waitFrame(RoutineTask& task, std::coroutine_handle<> h);
void waitFixed(RoutineTask& task, std::coroutine_handle<> h);
void waitUntil(RoutineTask& task, std::coroutine_handle<> h, std::function<bool()> predicate);

// Names a suspended routine frame so that an awaitable of its own (an HTTP transfer, say) can resume it
// later on the main thread; resuming a routine that has been stopped meanwhile does nothing.
struct ResumeToken {
    Scheduler* scheduler = nullptr;
    std::uint64_t task = 0;
    std::coroutine_handle<> handle;
};
ResumeToken tokenFor(RoutineTask& task, std::coroutine_handle<> h);
// Main thread only.
void resume(const ResumeToken& token);

template <class Derived>
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        static_cast<const Derived*>(this)->enqueue(*h.promise().task, h);
    }
};
} // namespace detail

// Waits `s` seconds of the scaled game clock (stands still while the time scale is 0).
struct seconds : detail::WaitBase<seconds> {
    explicit seconds(double s) : value(s) {}
    void enqueue(RoutineTask& t, std::coroutine_handle<> h) const { detail::waitScaled(t, h, value); }
    double value;
};

// Waits `s` seconds of real time, whatever the time scale.
struct realSeconds : detail::WaitBase<realSeconds> {
    explicit realSeconds(double s) : value(s) {}
    void enqueue(RoutineTask& t, std::coroutine_handle<> h) const { detail::waitReal(t, h, value); }
    double value;
};

// Resumes after the updates of the next frame.
struct nextFrame : detail::WaitBase<nextFrame> {
    void enqueue(RoutineTask& t, std::coroutine_handle<> h) const { detail::waitFrame(t, h); }
};

// Resumes after the next fixed (physics) step.
struct fixedStep : detail::WaitBase<fixedStep> {
    void enqueue(RoutineTask& t, std::coroutine_handle<> h) const { detail::waitFixed(t, h); }
};

// Continues at once when `predicate` already holds, else checks it once a frame after the updates.
struct until {
    explicit until(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        detail::waitUntil(*h.promise().task, h, std::move(predicate));
    }
    void await_resume() const noexcept {}
    std::function<bool()> predicate;
};

} // namespace engine
