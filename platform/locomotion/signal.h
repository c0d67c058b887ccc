#pragma once
// Signal: a list of listeners that scene wiring and game code attach to a package event (an animal died, a
// zone was entered, a walker arrived). Listeners run in the order they were added; one added while the
// signal is being raised waits for the next raise, and one removed meanwhile is skipped. A listener that
// throws is logged and the others still run, so one broken wiring cannot starve the rest.
#include "engine/engine.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    // `name` appears in the log line of a failing listener.
    explicit Signal(std::string name = "signal") : name_(std::move(name)) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Adds a listener; the returned id removes it. An empty handler is refused with id 0.
    int add(Handler handler) {
        if (!handler) return 0;
        entries_.push_back(std::make_shared<Entry>(Entry{++lastId_, std::move(handler), false}));
        return lastId_;
    }
    // False when no listener has that id.
    bool remove(int id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id != id) continue;
            (*it)->removed = true;
            entries_.erase(it);
            return true;
        }
        return false;
    }
    void clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    std::size_t size() const { return entries_.size(); }

    // Calls every listener with `args`.
    void raise(Args... args) {
        const auto snapshot = entries_;
        for (const auto& e : snapshot) {
            if (e->removed) continue;
            try {
                e->fn(args...);
            } catch (const std::exception& ex) {
                report(ex.what());
            } catch (...) {
                report("unknown exception");
            }
        }
    }

private:
    struct Entry {
        int id;
        Handler fn;
        bool removed;
    };
    void report(const char* what) const {
        if (engine::Engine::hasCurrent())
            engine::Engine::current().log().error("A listener of " + name_ + " failed: " + what);
    }

    std::string name_;
    std::vector<std::shared_ptr<Entry>> entries_;
    int lastId_ = 0;
};

} // namespace platform
