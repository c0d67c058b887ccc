/*
 * Turns button, key and axis calls into changes stamped with a frame number, kept in one sorted
 * queue. Setters only append to that queue; readers first call sync(), which folds the due changes
 * into the switch and axis maps, then look the name up. Edges are stored as frame numbers and
 * compared with the current frame, so nothing has to reset them. frameEnd() syncs once more and
 * prunes idle switches.
 */
#include "engine/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

std::string Input::keyName(std::string_view name) {
    std::string out(name);
    // The cast matters because tolower is undefined for negative values, which bytes above 127
    // become where char is signed.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

void Input::queue(long effective, Kind kind, std::string name, float value) {
    // upper_bound places a change after those already queued for its frame, so calls for the same
    // frame apply in call order and the last one wins.
    auto at = std::upper_bound(pending_.begin(), pending_.end(), effective,
                               [](long e, const Change& c) { return e < c.effective; });
    pending_.insert(at, Change{effective, kind, std::move(name), value});
}

void Input::pressButton(std::string_view name) {
    const auto outside = engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::PressButton, std::string(name)}; });
    // Called in frame 10, this queues down for 11 and up for 12, so the button reads as held
    // during frame 11 alone.
    const long next = engine_.time().frameCount() + 1;
    queue(next, Kind::Button, std::string(name), 1.0f);
    queue(next + 1, Kind::Button, std::string(name), 0.0f);
}

void Input::setButton(std::string_view name, bool down) {
    const auto outside = engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::SetButton, std::string(name), down ? 1.0 : 0.0}; });
    queue(engine_.time().frameCount() + 1, Kind::Button, std::string(name), down ? 1.0f : 0.0f);
}

void Input::pressKey(std::string_view name) {
    const auto outside = engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::PressKey, std::string(name)}; });
    const long next = engine_.time().frameCount() + 1;
    queue(next, Kind::Key, keyName(name), 1.0f);
    queue(next + 1, Kind::Key, keyName(name), 0.0f);
}

void Input::setKey(std::string_view name, bool down) {
    const auto outside = engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::SetKey, std::string(name), down ? 1.0 : 0.0}; });
    queue(engine_.time().frameCount() + 1, Kind::Key, keyName(name), down ? 1.0f : 0.0f);
}

void Input::setAxis(std::string_view name, float value) {
    const auto outside = engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::Axis, std::string(name), value}; });
    // A refused value queues nothing, so the axis keeps what it had.
    if (!std::isfinite(value)) {
        engine_.log().warning("input: axis '" + std::string(name) + "' refused a non-finite value");
        return;
    }
    queue(engine_.time().frameCount() + 1, Kind::Axis, std::string(name), value);
}

namespace {
// The pointer's coordinates ride on two axes of their own, so they take effect as axes do.
constexpr std::string_view kPointerX = "\x01PointerX";
// The leading \x01 keeps these apart from ordinary axis names.
constexpr std::string_view kPointerY = "\x01PointerY";
} // namespace

void Input::setPointer(const Vec2& pixels) {
    const auto outside = engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::Pointer, {}, 0.0, pixels.x, pixels.y}; });
    // Each coordinate is checked on its own: (NaN, 50) moves only y.
    setAxis(kPointerX, pixels.x);
    setAxis(kPointerY, pixels.y);
}

Vec2 Input::pointerPosition() { return {axis(kPointerX), axis(kPointerY)}; }

// screen_ starts positive and setScreenSize() accepts only positive sizes, so this never divides
// by zero. On 1280 x 720, (640, 180) gives (0.5, 0.25).
Vec2 Input::pointerViewport() { return pointerPosition() / screen_; }

void Input::setScreenSize(const Vec2& pixels) {
    const auto outside = engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::ScreenSize, {}, 0.0, pixels.x, pixels.y}; });
    // Applies at once, not at the next frame; NaN fails the comparison too.
    if (pixels.x > 0.0f && pixels.y > 0.0f) screen_ = pixels;
}

void Input::releaseAll() {
    const auto outside = engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::ReleaseAll}; });
    // Must come first, so that `held` below counts presses due this frame.
    sync();
    // Drops presses still waiting, which would otherwise land after the release. A key pressed and
    // released this way within frame 10 never goes down. Axes are left alone.
    std::erase_if(pending_, [](const Change& c) { return c.kind != Kind::Axis; });
    const long next = engine_.time().frameCount() + 1;
    for (const auto& [name, s] : buttons_)
        if (s.held) queue(next, Kind::Button, name, 0.0f);
    for (const auto& [name, s] : keys_)
        if (s.held) queue(next, Kind::Key, name, 0.0f);
}

void Input::sync() {
    const long now = engine_.time().frameCount();
    auto due = pending_.begin();
    for (; due != pending_.end() && due->effective <= now; ++due) {
        if (due->kind == Kind::Axis) {
            axes_.insert_or_assign(due->name, due->value);
            continue;
        }
        // Creates the switch on first use of the name.
        Switch& s = (due->kind == Kind::Button ? buttons_ : keys_)[due->name];
        const bool down = due->value != 0.0f;
        // Repeating the current state makes no new edge.
        if (down == s.held) continue;
        // The edge gets the change's own frame, not the frame of the read, so a late sync cannot
        // shift it.
        s.held = down;
        (down ? s.downFrame : s.upFrame) = due->effective;
    }
    pending_.erase(pending_.begin(), due);
}

const Input::Switch* Input::find(const Switches& map, std::string_view name) {
    sync();
    auto it = map.find(name);
    return it != map.end() ? &it->second : nullptr;
}

bool Input::buttonDown(std::string_view name) {
    const Switch* s = find(buttons_, name);
    return s && s->downFrame == engine_.time().frameCount();
}

bool Input::button(std::string_view name) {
    const Switch* s = find(buttons_, name);
    return s && s->held;
}

bool Input::buttonUp(std::string_view name) {
    const Switch* s = find(buttons_, name);
    return s && s->upFrame == engine_.time().frameCount();
}

bool Input::keyDown(std::string_view name) {
    const Switch* s = find(keys_, keyName(name));
    return s && s->downFrame == engine_.time().frameCount();
}

bool Input::key(std::string_view name) {
    const Switch* s = find(keys_, keyName(name));
    return s && s->held;
}

bool Input::keyUp(std::string_view name) {
    const Switch* s = find(keys_, keyName(name));
    return s && s->upFrame == engine_.time().frameCount();
}

bool Input::anyKey() {
    sync();
    return std::any_of(keys_.begin(), keys_.end(), [](const auto& k) { return k.second.held; });
}

float Input::axis(std::string_view name) {
    sync();
    auto it = axes_.find(name);
    return it != axes_.end() ? it->second : 0.0f;
}

void Input::frameEnd() {
    sync();
    // Switches at rest whose edges are over carry no information: drop them so the maps stay small.
    const long now = engine_.time().frameCount();
    // A switch released in frame 12 survives that frame's end and goes at the end of 13.
    for (auto* map : {&buttons_, &keys_})
        std::erase_if(*map, [&](const auto& e) { return !e.second.held && e.second.upFrame < now; });
}

} // namespace engine
