#pragma once
// Keyboard, mouse and game controller into the engine's input, as the on-screen controls would press it:
// the keys of the control table go through as keys (the animal's input reads them), WASD and the arrows
// hold the two movement axes, Escape opens or closes the pause menu through its buttons, and a
// controller's left stick and face buttons stand in for the same. The mapping is a plain table, so it is
// tested without a window.
#include "render/window.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace render {

// The engine's name of an SDL key ("x", "space", "escape", "up"); empty for a key the game has no use for.
std::string keyName(SDL_Keycode key);

enum class Direction { Left, Right, Up, Down };
// The movement direction a key holds (WASD and the arrows), if any.
std::optional<Direction> moveDirection(SDL_Keycode key);

// What a controller button does: a key of the control table, a virtual button, or one of the window's own
// actions (the pause menu, the marker nearest the middle of the screen).
struct PadAction {
    enum class Kind { Key, Button, Pause, TapMarker } kind = Kind::Key;
    std::string name;
};
std::optional<PadAction> padAction(SDL_GameControllerButton button);

// A stick reading (-32768..32767) as an axis value in -1..1 with a dead zone around the middle.
float stickValue(Sint16 raw);

// The axes' names and the virtual button the controller's shoulder presses to mark targets.
inline constexpr const char* kHorizontalAxis = "Horizontal";
inline constexpr const char* kVerticalAxis = "Vertical";
inline constexpr const char* kMarkTargetsButton = "DynamicPlayer";

// Escape: closes the pause menu when it is up, else opens it, by clicking its button as a player would;
// a screen without either button (the menus, a slow motion that hides the controls) ignores it.
bool pressPause(engine::Engine& engine);

class InputLayer final : public WindowLayer {
public:
    explicit InputLayer(engine::Engine& engine);
    ~InputLayer() override;

    void attach(SDL_Window* window, void* glContext) override;
    bool handleEvent(const SDL_Event& event) override;
    void detach() override;

    // Called for the controller's marker button; the UI layer taps the marker nearest the screen's middle.
    std::function<bool()> tapMarker;

private:
    void updateAxes();
    void releaseAll();
    void pointerAt(int x, int y);

    engine::Engine& engine_;
    SDL_Window* window_ = nullptr;
    bool padStarted_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    bool held_[4] = {false, false, false, false}; // by Direction
    float stick_[2] = {0.0f, 0.0f};               // horizontal, vertical
};

} // namespace render
