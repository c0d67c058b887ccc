#pragma once
// The native toast plug-in: a short or long system message at the bottom of the screen. Nothing is drawn
// headless; each toast is kept, so the driver and the tests see what the player would have read.
#include "engine/ring.h"

#include <cstddef>
#include <string>

namespace engine {
class Engine;
}

namespace platform::device {

struct ShownToast {
    std::string text;
    bool isLong = false; // the long display (about 3.5 s) rather than the short one (about 2 s)
    long frame = 0;
    double realtime = 0.0;
};

// Engine service: engine.service<ToastPlugin>().
class ToastPlugin {
public:
    // The class the game calls on the phone, and its static method; kept to name the call in the log.
    static constexpr const char* kClassName = "missing.toastplugin.ToastHelper";
    static constexpr const char* kMethod = "showToast";
    // Toasts kept in memory; a long run drops the oldest.
    static constexpr std::size_t kMaxToasts = 10'000;

    explicit ToastPlugin(engine::Engine& engine) : engine_(engine) {}

    // The native call: `activity` is the activity the message belongs to (the game's one on a phone).
    void showToast(const std::string& message, const std::string& activity, bool isLong);

    // Every toast shown, oldest first, numbered from the first of the run.
    const engine::Ring<ShownToast>& shown() const { return shown_; }

private:
    engine::Engine& engine_;
    engine::Ring<ShownToast> shown_{kMaxToasts};
};

} // namespace platform::device
