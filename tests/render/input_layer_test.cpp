// The keyboard and controller mapping as a table, and events fed to the layer without a window.
#include "render/input_layer.h"

#include "engine/input.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

namespace {

// Builds a key event with every other field zeroed. The scancode is not set, so the layer has to
// go by the keycode alone.
SDL_Event key(SDL_Keycode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(InputMapping, KeysOfTheControlTableAndTheMovementKeys) {
    // A key without a name in the table, such as F5, gives an empty string.
    const std::pair<SDL_Keycode, const char*> names[] = {
        {SDLK_x, "x"}, {SDLK_e, "e"}, {SDLK_SPACE, "space"}, {SDLK_z, "z"}, {SDLK_ESCAPE, "escape"},
        {SDLK_UP, "up"}, {SDLK_7, "7"}, {SDLK_F5, ""},
    };
    for (const auto& [code, name] : names) EXPECT_EQ(render::keyName(code), name) << name;

    using D = render::Direction;
    // Letters and arrows give the same directions. A key that does not move, such as x, gives no
    // direction even though it has a name.
    const std::pair<SDL_Keycode, std::optional<D>> moves[] = {
        {SDLK_w, D::Up},      {SDLK_UP, D::Up},       {SDLK_s, D::Down},  {SDLK_DOWN, D::Down},
        {SDLK_a, D::Left},    {SDLK_LEFT, D::Left},   {SDLK_d, D::Right}, {SDLK_RIGHT, D::Right},
        {SDLK_x, std::nullopt},
    };
    for (const auto& [code, dir] : moves) EXPECT_EQ(render::moveDirection(code), dir) << code;
}

TEST(InputMapping, ControllerButtonsAndSticks) {
    using K = render::PadAction::Kind;
    // The four face buttons stand for keyboard keys, so they carry the same names that keyName
    // gives. TapMarker and Pause need no name, since the kind says it all.
    const std::tuple<SDL_GameControllerButton, K, const char*> cases[] = {
        {SDL_CONTROLLER_BUTTON_A, K::Key, "space"},
        {SDL_CONTROLLER_BUTTON_X, K::Key, "x"},
        {SDL_CONTROLLER_BUTTON_B, K::Key, "z"},
        {SDL_CONTROLLER_BUTTON_Y, K::Key, "e"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, K::Button, render::kMarkTargetsButton},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, K::TapMarker, ""},
        {SDL_CONTROLLER_BUTTON_START, K::Pause, ""},
    };
    for (const auto& [button, kind, name] : cases) {
        const auto action = render::padAction(button);
        ASSERT_TRUE(action) << button;
        EXPECT_EQ(action->kind, kind) << button;
        EXPECT_EQ(action->name, name) << button;
    }
    EXPECT_FALSE(render::padAction(SDL_CONTROLLER_BUTTON_GUIDE));

    EXPECT_EQ(render::stickValue(3000), 0.0f) << "inside the dead zone";
    // The raw range is lopsided, -32768 to 32767, yet both ends must give exactly 1 in size.
    EXPECT_EQ(render::stickValue(32767), 1.0f);
    EXPECT_EQ(render::stickValue(-32768), -1.0f);
    EXPECT_GT(render::stickValue(8000), 0.0f);
    // Plain division would make 8000 about 0.24. Staying under 0.1 shows that the value grows from
    // 0 at the edge of the dead zone, with no jump there.
    EXPECT_LT(render::stickValue(8000), 0.1f) << "rescaled from the edge of the dead zone";
}

class InputLayerTest : public testing_support::EngineTest {
protected:
    engine::Input& in() { return engine().service<engine::Input>(); }
    render::InputLayer layer{engine()};
};

// A frame is stepped after each group of events, before the axes are read.
TEST_F(InputLayerTest, MovementKeysHoldTheAxesAndOppositeKeysCancel) {
    layer.handleEvent(key(SDLK_w, true));
    layer.handleEvent(key(SDLK_d, true));
    stepFrames(1);
    EXPECT_EQ(in().axis(render::kVerticalAxis), 1.0f);
    EXPECT_EQ(in().axis(render::kHorizontalAxis), 1.0f);
    // Left goes down while D is still held, so the two cancel to 0, while letting go of W clears
    // the vertical axis on its own.
    layer.handleEvent(key(SDLK_LEFT, true));
    layer.handleEvent(key(SDLK_w, false));
    stepFrames(1);
    EXPECT_EQ(in().axis(render::kHorizontalAxis), 0.0f);
    EXPECT_EQ(in().axis(render::kVerticalAxis), 0.0f);
    // Left was held all along, so releasing D must bring the axis to -1. A layer that zeroed the
    // axis on any release would fail here.
    layer.handleEvent(key(SDLK_d, false));
    stepFrames(1);
    EXPECT_EQ(in().axis(render::kHorizontalAxis), -1.0f);

    // Left is still down and no key-up is sent, so the layer must let go of it by itself or the
    // axis would stay at -1.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    layer.handleEvent(focus);
    stepFrames(1);
    EXPECT_EQ(in().axis(render::kHorizontalAxis), 0.0f) << "nothing stays held when the window loses focus";
}

TEST_F(InputLayerTest, KeysAreHeldUntilReleasedAndRepeatsPressNothingMore) {
    layer.handleEvent(key(SDLK_x, true));
    stepFrames(1);
    EXPECT_TRUE(in().keyDown("x"));
    // The repeat arrives as another key-down event with its repeat flag set. The key stays held,
    // but keyDown belongs to the frame of the real press.
    layer.handleEvent(key(SDLK_x, true, true));
    stepFrames(1);
    EXPECT_TRUE(in().key("x"));
    EXPECT_FALSE(in().keyDown("x")) << "a repeat is not a new press";
    layer.handleEvent(key(SDLK_x, false));
    stepFrames(1);
    EXPECT_TRUE(in().keyUp("x"));
    EXPECT_FALSE(in().key("x"));
}

TEST_F(InputLayerTest, TheControllerStickAndButtonsFeedTheSameInput) {
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL counts the stick's y downwards, so the sign is flipped on the way: -32768 becomes +1 on
    // the vertical axis, the same as holding W.
    axis.caxis.value = -32768; // pushed up
    layer.handleEvent(axis);
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    layer.handleEvent(button);
    stepFrames(1);
    EXPECT_EQ(in().axis(render::kVerticalAxis), 1.0f);
    EXPECT_TRUE(in().buttonDown(render::kMarkTargetsButton));

    bool tapped = false;
    // The assignment also serves as the callback's return value, true. The tap is expected inside
    // handleEvent itself, so no frame is stepped before the check.
    layer.tapMarker = [&] { return tapped = true; };
    button.cbutton.button = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    layer.handleEvent(button);
    EXPECT_TRUE(tapped);
}

} // namespace
