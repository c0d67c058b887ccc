#pragma once
// Input: keys, the virtual buttons of the on-screen controls and named axes, fed alike by the window, the
// driver and the bot.
//
// Every change takes effect at the next frame: a press made before frame N (or during frame N-1) reads as
// "down this frame" for every component during exactly frame N, whatever their update order, and releases
// work the same way. Changes are stamped with the frame they were made in and applied when first read (or
// at the frame's end), so edge flags belong to one frame and expire on their own.
#include "engine/engine.h"
#include "engine/math.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Input final : public System {
public:
    explicit Input(Engine& engine) : engine_(engine) {}

    // Virtual buttons by name: down for the next frame, then up the frame after.
    void pressButton(std::string_view name);
    void setButton(std::string_view name, bool down);
    // Keys by name ("space", "escape", "w"); names are not case-sensitive.
    void pressKey(std::string_view name);
    void setKey(std::string_view name, bool down);
    // Holds the value from the next frame until it is changed; non-finite values are refused with a warning.
    void setAxis(std::string_view name, float value);
    // Lets go of every held key and button (the window lost focus).
    void releaseAll();

    // The pointer (mouse or first touch): a position in screen pixels, (0, 0) at the bottom left, taking
    // effect at the next frame like an axis, and its press, which is the virtual button kPointerButton.
    static constexpr std::string_view kPointerButton = "Pointer";
    void setPointer(const Vec2& pixels);
    Vec2 pointerPosition();
    // Pointer position as a fraction of the screen, for cameras.
    Vec2 pointerViewport();
    // Screen size in pixels, as the window has it; non-positive sizes are ignored.
    Vec2 screenSize() const { return screen_; }
    void setScreenSize(const Vec2& pixels);

    // State during the current frame.
    bool buttonDown(std::string_view name);
    bool button(std::string_view name);
    bool buttonUp(std::string_view name);
    bool keyDown(std::string_view name);
    bool key(std::string_view name);
    bool keyUp(std::string_view name);
    bool anyKey();
    // 0 for an axis never set.
    float axis(std::string_view name);

    // The same, on the input of the engine of this thread, for game code.
    static bool getButtonDown(std::string_view name) { return get().buttonDown(name); }
    static bool getButton(std::string_view name) { return get().button(name); }
    static bool getButtonUp(std::string_view name) { return get().buttonUp(name); }
    static bool getKeyDown(std::string_view name) { return get().keyDown(name); }
    static bool getKey(std::string_view name) { return get().key(name); }
    static bool getKeyUp(std::string_view name) { return get().keyUp(name); }
    static float getAxis(std::string_view name) { return get().axis(name); }
    static bool getPointer() { return get().button(kPointerButton); }
    static bool getPointerDown() { return get().buttonDown(kPointerButton); }
    static Vec2 getPointerPosition() { return get().pointerPosition(); }

    void frameEnd() override;

private:
    static Input& get() { return Engine::current().service<Input>(); }

    struct Switch {
        bool held = false;
        long downFrame = -1;
        long upFrame = -1;
    };
    enum class Kind { Button, Key, Axis };
    struct Change {
        long effective; // frame from which it holds
        Kind kind;
        std::string name;
        float value; // 1/0 for keys and buttons
    };
    using Switches = std::map<std::string, Switch, std::less<>>;

    void queue(long effective, Kind kind, std::string name, float value);
    // Applies the changes due by the current frame.
    void sync();
    const Switch* find(const Switches& map, std::string_view name);
    static std::string keyName(std::string_view name);

    Engine& engine_;
    Switches buttons_;
    Switches keys_;
    std::map<std::string, float, std::less<>> axes_;
    std::vector<Change> pending_; // ordered by `effective`, then by when they were made
    Vec2 screen_{1280.0f, 720.0f};
};

} // namespace engine
