/*
 * Translates SDL's keyboard, mouse and controller events into the engine's input state.
 * handleEvent is the entry: it sets named keys and buttons directly, while directions go through
 * `held_` and `stick_`, which updateAxes merges into the two movement axes. attach opens the
 * controllers and sets the screen size that pointerAt needs to flip the y axis. releaseAll returns
 * everything to rest when releases may no longer arrive.
 */
#include "render/input_layer.h"

#include "engine/input.h"
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

constexpr float kStickDeadZone = 0.2f;

// Window points to drawable pixels (they differ on a high-density screen); 1 without a window.
engine::Vec2 pixelScale(SDL_Window* window) {
    if (!window) return engine::Vec2{1.0f};
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    // A size of zero would divide by zero or put every press at the origin, so the scale falls
    // back to 1.
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return engine::Vec2{1.0f};
    return {static_cast<float>(pw) / static_cast<float>(w), static_cast<float>(ph) / static_cast<float>(h)};
}

} // namespace

// SDL's codes for letters and digits follow ASCII, so an offset gives the character. An empty
// result means the key has no name here, and handleEvent then reports it as not taken.
std::string keyName(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('a' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
    switch (key) {
    case SDLK_SPACE: return "space";
    case SDLK_ESCAPE: return "escape";
    case SDLK_RETURN: return "return";
    case SDLK_TAB: return "tab";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_LSHIFT: return "left shift";
    case SDLK_RSHIFT: return "right shift";
    case SDLK_LCTRL: return "left ctrl";
    case SDLK_RCTRL: return "right ctrl";
    default: return {};
    }
}

std::optional<Direction> moveDirection(SDL_Keycode key) {
    switch (key) {
    case SDLK_a:
    case SDLK_LEFT: return Direction::Left;
    case SDLK_d:
    case SDLK_RIGHT: return Direction::Right;
    case SDLK_w:
    case SDLK_UP: return Direction::Up;
    case SDLK_s:
    case SDLK_DOWN: return Direction::Down;
    default: return std::nullopt;
    }
}

std::optional<PadAction> padAction(SDL_GameControllerButton button) {
    using K = PadAction::Kind;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadAction{K::Key, "space"}; // jump
    case SDL_CONTROLLER_BUTTON_X: return PadAction{K::Key, "x"};     // attack
    case SDL_CONTROLLER_BUTTON_B: return PadAction{K::Key, "z"};     // run
    case SDL_CONTROLLER_BUTTON_Y: return PadAction{K::Key, "e"};     // action, drink, eat, lie down
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadAction{K::Button, kMarkTargetsButton};
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadAction{K::TapMarker, {}};
    case SDL_CONTROLLER_BUTTON_START: return PadAction{K::Pause, {}};
    default: return std::nullopt;
    }
}

float stickValue(Sint16 raw) {
    // The raw range is lopsided: -32768 / 32767 is just below -1, hence the clamp.
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    const float size = std::fabs(v);
    // A stick at 0.6 comes out as (0.6 - 0.2) / 0.8 = 0.5, and one just past 0.2 starts near 0
    // rather than jumping.
    if (size < kStickDeadZone) return 0.0f;
    // Rescaled past the dead zone, so the animal can still creep.
    return std::copysign((size - kStickDeadZone) / (1.0f - kStickDeadZone), v);
}

// Closing the menu is tried first, and the second click happens only if the first found nothing to
// press, so one press never does both.
bool pressPause(engine::Engine& engine) {
    // Only a button on screen that can be pressed clicks, so a hidden one costs nothing here.
    return engine::clickByName(engine, "HidePauseMenu") || engine::clickByName(engine, "ShowPauseMenu");
}

InputLayer::InputLayer(engine::Engine& engine) : engine_(engine) {}

InputLayer::~InputLayer() { detach(); }

void InputLayer::attach(SDL_Window* window, void*) {
    window_ = window;
    // SDL counts subsystem starts, so `padStarted_` pairs one start with one quit even if attach
    // runs again.
    if (!padStarted_ && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) padStarted_ = true;
    if (padStarted_)
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i))
                if (auto* pad = SDL_GameControllerOpen(i))
                    pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
    int pw = 0, ph = 0;
    if (window) SDL_GL_GetDrawableSize(window, &pw, &ph);
    // A size of zero is ignored and the engine keeps the size it had.
    if (pw > 0 && ph > 0)
        engine_.service<engine::Input>().setScreenSize({static_cast<float>(pw), static_cast<float>(ph)});
}

// The controllers are closed before their subsystem quits. Everything is cleared on the way, so
// the destructor may run this again after an explicit detach.
void InputLayer::detach() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    if (padStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    padStarted_ = false;
    window_ = nullptr;
}

void InputLayer::updateAxes() {
    // Opposite keys cancel to 0. Otherwise the stronger input wins, and the keys win a tie: a held
    // left key (-1) beats a stick at 0.6, while with no key held the stick decides.
    auto axis = [](bool negative, bool positive, float stick) {
        const float keys = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
        return std::fabs(stick) > std::fabs(keys) ? stick : keys;
    };
    using D = Direction;
    auto& in = engine_.service<engine::Input>();
    const auto at = [&](D d) { return held_[static_cast<int>(d)]; };
    in.setAxis(kHorizontalAxis, axis(at(D::Left), at(D::Right), stick_[0]));
    in.setAxis(kVerticalAxis, axis(at(D::Down), at(D::Up), stick_[1]));
}

void InputLayer::releaseAll() {
    // This layer's own state has to go as well as the engine's; a direction left in `held_` would
    // return with the next updateAxes.
    std::fill(std::begin(held_), std::end(held_), false);
    stick_[0] = stick_[1] = 0.0f;
    engine_.service<engine::Input>().releaseAll();
    updateAxes();
}

void InputLayer::pointerAt(int x, int y) {
    const engine::Vec2 scale = pixelScale(window_);
    auto& in = engine_.service<engine::Input>();
    // The engine's pointer counts from the bottom left.
    in.setPointer({static_cast<float>(x) * scale.x, in.screenSize().y - static_cast<float>(y) * scale.y});
}

bool InputLayer::handleEvent(const SDL_Event& event) {
    auto& in = engine_.service<engine::Input>();
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        if (down && event.key.repeat) return true; // held keys stay held; repeats would press again
        const SDL_Keycode key = event.key.keysym.sym;
        // There is no return after this, so a movement key such as "a" both drives the axis and is
        // set as a named key.
        if (auto d = moveDirection(key)) {
            held_[static_cast<int>(*d)] = down;
            updateAxes();
        }
        const std::string name = keyName(key);
        if (!name.empty()) in.setKey(name, down);
        if (down && key == SDLK_ESCAPE) pressPause(engine_);
        return !name.empty();
    }
    case SDL_WINDOWEVENT:
        // Key releases go to whichever window has the focus, so a key held while leaving this one
        // would otherwise stay down.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
        // Keeps the engine's screen size equal to the drawable, which pointerAt subtracts from.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window_) {
            int pw = 0, ph = 0;
            SDL_GL_GetDrawableSize(window_, &pw, &ph);
            if (pw > 0 && ph > 0) in.setScreenSize({static_cast<float>(pw), static_cast<float>(ph)});
        }
        return false;
    case SDL_MOUSEMOTION:
        pointerAt(event.motion.x, event.motion.y);
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        // The pointer moves before the button changes, so the press counts where it happened and
        // not at the last reported motion.
        pointerAt(event.button.x, event.button.y);
        in.setButton(engine::Input::kPointerButton, event.type == SDL_MOUSEBUTTONDOWN);
        return true;
    // `which` is a device index in this event but an instance id in the removal event, which is
    // why the map is keyed by the instance id.
    case SDL_CONTROLLERDEVICEADDED:
        if (padStarted_)
            if (auto* pad = SDL_GameControllerOpen(event.cdevice.which))
                pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads_.find(event.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            releaseAll(); // a stick pulled out mid-run must not keep the animal running
        }
        return true;
    case SDL_CONTROLLERAXISMOTION:
        // Only the left stick steers; other axes are reported as not taken.
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_[0] = stickValue(event.caxis.value);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick_[1] = -stickValue(event.caxis.value); // up is negative
        else return false;
        updateAxes();
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        const auto action = padAction(static_cast<SDL_GameControllerButton>(event.cbutton.button));
        if (!action) return false;
        // Keys and buttons follow both press and release, so they can be held. Pause and the
        // marker tap act on the press alone, though their release is still reported as taken.
        switch (action->kind) {
        case PadAction::Kind::Key: in.setKey(action->name, down); break;
        case PadAction::Kind::Button: in.setButton(action->name, down); break;
        case PadAction::Kind::Pause:
            if (down) pressPause(engine_);
            break;
        case PadAction::Kind::TapMarker:
            // The callback is optional and is checked before the call.
            if (down && tapMarker) tapMarker();
            break;
        }
        return true;
    }
    default: return false;
    }
}

} // namespace render
