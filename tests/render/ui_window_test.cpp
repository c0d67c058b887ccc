// The UI in a real window under a virtual display: what the game shows is drawn where its layout puts it,
// and a mouse click on a drawn button runs its operation.
#include "render/ad_screen.h"
#include "render/input_layer.h"
#include "render/ui_layer.h"

#include "../app/driver_fixture.h"
#include "engine/images.h"
#include "engine/ui.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace {

using render::UiItem;

// Runs the game in an SDL window and checks its pixels and its response to real input. The
// fixture's driver loads scenes, sets preferences and presses buttons by name through JSON
// commands, while the window advances frames and draws. Mouse and key events go through SDL's
// queue and take effect only when a later frame handles them. drawn() reads the items of the last
// frame, so a test runs a frame after a change before it looks for a button or presses it.
class UiWindowTest : public testing_support::DriverFixture {
protected:
    void SetUp() override {
        POUNCE_REQUIRE_DISPLAY();
        driver.boot();
        ok(R"({"cmd":"device","reachable":true})");
        window = std::make_unique<render::Window>(engine(), render::WindowOptions{1280, 720, false, true, "pounce test"});
        std::string error;
        ASSERT_TRUE(window->open(&error)) << error;
        ui = std::make_unique<render::UiLayer>(engine());
        input = std::make_unique<render::InputLayer>(engine());
        // The layers are handed over by reference and stay owned by the fixture, so both must
        // outlive the window.
        window->addLayer(*ui);
        window->addLayer(*input);
    }
    // Closes the window while the layers and the engine still exist. If SetUp ended early the
    // pointer is null, and the reset does nothing.
    void TearDown() override { window.reset(); }

    // Frames in the window until `name` is active (or `seconds` pass).
    bool framesUntil(const std::string& name, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            // Checked before each frame, so an object that is already active returns at once with
            // nothing drawn; a caller that needs its item may have to run one more frame.
            if (auto* o = engine().find(name); o && o->activeInHierarchy()) return true;
            if (!window->frame(1.0 / 60.0)) return false;
        }
        return false;
    }

    // Level 1 through the driver, its tutorial and statement closed, as the hunt flow starts it.
    void startLevelOne() {
        // The preferences choose the mode and the level, so they are set before the scene loads.
        ok(R"({"cmd":"set_prefs","prefs":{"Mode":{"type":"string","value":"challange"},
                "selectMode":{"type":"int","value":0},"LEVEL":{"type":"int","value":1}}})");
        ok(R"({"cmd":"load","scene":"GamePlay"})");
        ASSERT_EQ(ok(R"({"cmd":"until","active":"ObjectivePanelMain","timeout":15})")["reached"], true);
        ok(R"({"cmd":"click","name":"ButtonClicked"})");
        ok(R"({"cmd":"click","name":"DisableObjectivePanel"})");
        // Twelve frames in the window, so that the HUD left after the panels close has been drawn
        // and drawn() can find its buttons.
        play(0.2);
    }
    void play(double seconds) {
        // The count is cut to a whole number: 0.2 seconds is 12 frames, 1.0 / 60 is one, and
        // anything shorter is none.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) window->frame(1.0 / 60.0);
    }
    // The item drawn for the object named `name` in the last frame.
    std::optional<UiItem> drawn(const std::string& name) {
        // Only button items match; a marker has a kind of its own and needs its own search. The
        // item is returned as a copy, so its box can still be used after later frames.
        for (const auto& item : ui->items())
            if (item.kind == UiItem::Kind::Button && item.object && item.object->name() == name) return item;
        return std::nullopt;
    }
    static engine::Vec2 centre(const UiItem& item) { return (item.box.min + item.box.max) * 0.5f; }
    // A press and release of the left button through SDL's queue, as the mouse's own, then a frame.
    void mouseClick(const engine::Vec2& at) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(window->sdl());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        SDL_PushEvent(&e);
        // The same event with only its type changed, so press and release share one position and
        // count as a click. Both are queued before the frame that handles them.
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        window->frame(1.0 / 60.0);
    }

    // Only queues the event. The caller must run a frame afterwards, and a key sent down counts as
    // held until its release is sent.
    void key(SDL_Keycode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window->sdl());
        e.key.keysym.sym = code;
        SDL_PushEvent(&e);
    }

    // Members are destroyed in reverse order of declaration, so both layers have to stand above
    // the window.
    std::unique_ptr<render::UiLayer> ui;
    std::unique_ptr<render::InputLayer> input;
    std::unique_ptr<render::Window> window; // goes first: it detaches the layers
};

TEST_F(UiWindowTest, AMouseClickOnADrawnButtonRunsItsOperation) {
    ok(R"({"cmd":"load","scene":"MenuScene"})");
    ASSERT_TRUE(framesUntil("PlayButtonClick", 5)) << "the main menu shows";
    // The button may have become active in the last frame run; one more makes sure it is among the
    // drawn items.
    window->frame(1.0 / 60.0);
    // A fresh profile asks for the privacy policy first, in a dialog over the menu that takes every press.
    ASSERT_TRUE(framesUntil("PrivacyDialog", 1));
    // The ad overlay covers the menu for its first moments, taking every press.
    for (int i = 0; i < 120 && engine().find("AdsLoadPannel"); ++i) window->frame(1.0 / 60.0);
    ASSERT_FALSE(engine().find("AdsLoadPannel"));
    const auto play = drawn("PlayButtonClick");
    ASSERT_TRUE(play);
    mouseClick(centre(*play));
    EXPECT_FALSE(engine().find("ModeSelection")) << "the dialog over the button took the press";

    const auto accept = drawn("AcceptPolicy");
    ASSERT_TRUE(accept);
    mouseClick(centre(*accept));
    EXPECT_FALSE(engine().find("PrivacyDialog")) << "accepted and closed";
    EXPECT_EQ(engine::EventSystem::currentSelectedGameObject(), accept->object.get()) << "a click selects its button";

    // The button is drawn where its layout puts it: its middle in the window is not the black clear colour.
    int w = 0, h = 0;
    const auto pixels = window->readPixels(w, h);
    ASSERT_EQ(w, 1280);
    const auto at = centre(*play);
    // Four bytes per pixel, rows counted from the top as in the item's box. The fractions are cut
    // off before multiplying, so the index stays on a whole pixel.
    const std::size_t index = (static_cast<std::size_t>(at.y) * w + static_cast<std::size_t>(at.x)) * 4;
    EXPECT_GT(pixels[index] + pixels[index + 1] + pixels[index + 2], 20);

    // The same point that did nothing while the dialog was open, so the dialog alone had blocked
    // it.
    mouseClick(at);
    EXPECT_TRUE(framesUntil("ModeSelection", 1)) << "the play button's operation opened the mode choice";
}

TEST_F(UiWindowTest, ImagesAreDrawnWithTheirFillTheirSpriteAndTheirGroupsAlpha) {
    ok(R"({"cmd":"load","scene":"MenuScene"})");
    play(0.1);
    auto& top = engine().createObject("TestCanvas");
    // Above the menu's own canvases, so that the samples below read the test images and not the
    // menu.
    top.addComponent<engine::Canvas>().sortOrder = 100;
    const auto image = [&](const char* name, engine::Vec2 min, engine::Vec2 max) -> engine::Image& {
        auto& o = engine().createObject(name, &top.transform());
        auto& r = o.addComponent<engine::RectLayout>();
        r.anchorMin = min;
        r.anchorMax = max;
        return o.addComponent<engine::Image>();
    };
    auto& bar = image("TestBar", {0.0f, 0.0f}, {0.5f, 0.1f});
    bar.color = engine::Color{0.0f, 0.0f, 1.0f, 1.0f};
    // The bar spans half the window's width and half of that is filled, so the fill ends at x =
    // 0.25. The samples at 0.125 and 0.375 lie on either side of it.
    bar.setFillAmount(0.5f);
    auto texture = std::make_shared<engine::Texture2D>();
    texture->width = texture->height = 2;
    // Two by two pixels of four bytes each. The loop then sets bytes 0 and 3 of each pixel, red
    // and alpha, and leaves green and blue at zero.
    texture->pixels.assign(16, 0);
    for (int i = 0; i < 4; ++i) texture->pixels[i * 4] = texture->pixels[i * 4 + 3] = 255; // red
    image("TestSprite", {0.6f, 0.0f}, {0.8f, 0.1f}).sprite = engine::Sprite::create(texture, {0, 0, 2, 2});
    auto& faded = image("TestFaded", {0.85f, 0.0f}, {1.0f, 0.1f});
    faded.color = engine::Color{0.0f, 1.0f, 0.0f, 1.0f};
    // Full green at half alpha is about 128, plus half of whatever lies beneath, hence the wide
    // limits below.
    faded.gameObject().addComponent<engine::CanvasGroup>().setAlpha(0.5f);
    play(1.0 / 60.0);

    int w = 0, h = 0;
    const auto pixels = window->readPixels(w, h);
    const auto at = [&](float x, float yFromBottom) {
        // Flips the height, as anchors count from the bottom and pixel rows from the top: 0.05 of
        // 720 is 36, which is row 683.
        const std::size_t i = (static_cast<std::size_t>(h - 1 - static_cast<int>(yFromBottom * h)) * w +
                               static_cast<std::size_t>(x * w)) * 4;
        return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    EXPECT_GT(at(0.125f, 0.05f)[2], 200) << "the filled half of the bar";
    EXPECT_LT(at(0.375f, 0.05f)[2], 150) << "past its fill";
    EXPECT_GT(at(0.7f, 0.05f)[0], 200) << "the sprite's pixels";
    EXPECT_LT(at(0.7f, 0.05f)[1], 60);
    const int green = at(0.92f, 0.05f)[1];
    EXPECT_GT(green, 80) << "half the alpha of its group";
    EXPECT_LT(green, 200);
}

TEST_F(UiWindowTest, AHudButtonIsDrawnInALevelWhereItsAnchorsPutIt) {
    startLevelOne();
    engine::GameObject* fire = engine().find("fireEffectButton");
    ASSERT_TRUE(fire && fire->activeInHierarchy());
    const auto* layout = fire->getComponent<engine::RectLayout>();
    ASSERT_TRUE(layout);
    // Where the engine's own layout puts it, in window pixels from the top left.
    int w = 0, h = 0;
    // Read here only for the size of the picture, which the layout needs to resolve its anchors.
    window->readPixels(w, h);
    ASSERT_EQ(w, 1280);
    const engine::Rect placed = layout->resolve({static_cast<float>(w), static_cast<float>(h)});
    // The flip swaps the ends: the layout's upper edge, max.y, becomes the box's smaller y.
    const render::PixelBox box{{placed.min.x, h - placed.max.y}, {placed.max.x, h - placed.min.y}};
    ASSERT_GT(box.size().x, 50.0f);
    ASSERT_GT(box.size().y, 50.0f);
    const auto item = drawn("fireEffectButton");
    ASSERT_TRUE(item);
    EXPECT_NEAR(item->box.min.x, box.min.x, 1.0f);
    EXPECT_NEAR(item->box.min.y, box.min.y, 1.0f);
    EXPECT_NEAR(item->box.max.x, box.max.x, 1.0f);
    EXPECT_NEAR(item->box.max.y, box.max.y, 1.0f);

    // The same moment drawn again without the button: what changes is the button, and only there.
    const auto picture = [&] {
        // Draws again without advancing the game; a normal frame would move the world and make
        // pixels differ that have nothing to do with the button.
        window->redraw();
        return window->readPixels(w, h);
    };
    const auto with = picture();
    fire->setActive(false);
    const auto without = picture();
    fire->setActive(true);
    constexpr float kEdge = 2.0f; // anti-aliased edges
    std::size_t inside = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
            // Differences over the three colour channels are added up, and a total of 24 or less
            // counts as unchanged.
            if (std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                    std::abs(with[i + 2] - without[i + 2]) <= 24)
                continue;
            const engine::Vec2 p{x + 0.5f, y + 0.5f};
            // Changed pixels fall into three groups: well inside the box, well outside it, and a
            // band of two pixels on each side of its edge that counts as neither.
            if (p.x >= box.min.x + kEdge && p.x <= box.max.x - kEdge && p.y >= box.min.y + kEdge && p.y <= box.max.y - kEdge)
                ++inside;
            else if (!(p.x >= box.min.x - kEdge && p.x <= box.max.x + kEdge && p.y >= box.min.y - kEdge &&
                       p.y <= box.max.y + kEdge))
                ++outside;
        }
    // A box of 100 by 100 needs more than 8000 changed pixels. The uncounted edge band is part of
    // the reason why the full area is not asked for.
    EXPECT_GT(static_cast<float>(inside), 0.8f * box.size().x * box.size().y) << "the button is not drawn over its box";
    EXPECT_EQ(outside, 0u) << "the button is drawn outside the place its anchors give";
}

TEST_F(UiWindowTest, TheTargetButtonAndAMarkerPickedWithTheMouseStartThePounce) {
    startLevelOne();
    const auto target = drawn("DynamicPlayer");
    ASSERT_TRUE(target) << "the target button is drawn";
    mouseClick(centre(*target));
    play(0.1);
    std::optional<UiItem> marker;
    // Searched here because drawn() returns buttons only. If several markers match, the last one
    // is kept.
    for (const auto& item : ui->items())
        if (item.kind == UiItem::Kind::Marker && item.button && item.object->name() == "ButtonSetTarget") marker = item;
    ASSERT_TRUE(marker) << "the goat ahead shows its marker";
    EXPECT_GT(centre(*marker).y, 0.0f);
    EXPECT_LT(centre(*marker).y, 360.0f) << "over the goat, ahead and above the middle";

    mouseClick(centre(*marker));
    bool slowed = false;
    // Up to ten seconds for the run and the leap, stopping at the first frame with the slow time
    // scale, since that may not last.
    for (int i = 0; i < 600 && !slowed; ++i) {
        window->frame(1.0 / 60.0);
        slowed = std::fabs(engine().time().timeScale() - 0.25f) < 0.001f;
    }
    EXPECT_TRUE(slowed) << "the animal ran at the marked goat and leapt in slow motion";
}

TEST_F(UiWindowTest, AKeyHeldInTheWindowMovesTheAnimalAndEscapePausesThroughThePauseButton) {
    startLevelOne();
    engine::GameObject* player = engine().findWithTag("Player");
    ASSERT_TRUE(player);
    const engine::Vec3 start = player->transform().position();

    key(SDLK_w, true);
    play(1.0);
    const engine::Vec3 moved = player->transform().position();
    EXPECT_GT(glm::length(moved - start), 1.0f) << "held W walks the animal";
    key(SDLK_w, false);
    // Gives the animal half a second to come to rest; only the drift after that is measured.
    play(0.5);
    const engine::Vec3 stopped = player->transform().position();
    play(0.5);
    EXPECT_LT(glm::length(player->transform().position() - stopped), 0.5f) << "and letting go stops it";

    key(SDLK_ESCAPE, true);
    key(SDLK_ESCAPE, false);
    EXPECT_TRUE(framesUntil("pauseMenu", 0.1)) << "Escape is the pause button";
    // Press and release again, since the first pair ended with the key up; the second Escape has
    // to close what the first one opened.
    key(SDLK_ESCAPE, true);
    key(SDLK_ESCAPE, false);
    play(0.1);
    EXPECT_FALSE(engine().find("pauseMenu")) << "and closes the pause menu again";
}

TEST_F(UiWindowTest, AShownAdCoversTheGameUntilThePlayerClosesItAndPaysOnlyWhenWatchedOut) {
    // With no charges left, the fire button asks for a video instead of using the ability. It is
    // set before the level starts.
    ok(R"({"cmd":"set_prefs","prefs":{"AbilityNo0":{"type":"int","value":0}}})");
    startLevelOne();
    // What the level's start showed ends by itself; from here on the player closes every ad.
    for (int i = 0; i < 600 && ui->ad(); ++i) window->frame(1.0 / 60.0);
    ASSERT_FALSE(ui->ad());
    // Has to come after the loop above: a player's ad stays until it is closed, so the level's own
    // ad would no longer end by itself.
    render::leaveAdsToThePlayer(engine());
    const auto abilityCharges = [&] { return engine().prefs().getInt("AbilityNo0"); };
    const auto askForVideo = [&] {
        // Pressed by name through the driver and not with the mouse, then up to five seconds are
        // allowed for the ad to appear.
        ok(R"({"cmd":"click","name":"fireEffectButton"})");
        for (int i = 0; i < 300 && !ui->ad(); ++i) window->frame(1.0 / 60.0);
        return ui->ad().has_value();
    };
    // Taken before any ad shows, so that the test knows where to press on the game underneath one.
    const auto fire = drawn("fireEffectButton");
    ASSERT_TRUE(fire);

    ASSERT_TRUE(askForVideo()) << "an empty ability asks for a rewarded video, drawn over the game";
    EXPECT_TRUE(ui->ad()->rewarded);
    int w = 0, h = 0;
    auto pixels = window->readPixels(w, h);
    const std::size_t middle = (static_cast<std::size_t>(h / 2) * w + static_cast<std::size_t>(w / 2)) * 4;
    EXPECT_GT(pixels[middle + 2], pixels[middle]) << "the ad's own backdrop, not the world";
    mouseClick(centre(*fire));
    EXPECT_TRUE(ui->ad()) << "a press on the game under the ad does nothing";
    // Copied before the click, as the ad that holds it is gone once the click has worked.
    const auto close = ui->ad()->closeButton;
    mouseClick((close.min + close.max) * 0.5f);
    play(0.5);
    EXPECT_FALSE(ui->ad()) << "the close button ends the ad at once";
    EXPECT_EQ(abilityCharges(), 0) << "closed before its countdown ran out: no reward";

    play(1.0);
    ASSERT_TRUE(askForVideo());
    for (int i = 0; i < 600 && ui->ad() && ui->ad()->remaining > 0.0; ++i) window->frame(1.0 / 60.0);
    // One more second after the countdown, to show that running out does not close the ad.
    play(1.0);
    ASSERT_TRUE(ui->ad()) << "a player's ad stays on screen after its countdown until closed";
    key(SDLK_RETURN, true);
    key(SDLK_RETURN, false);
    play(0.5);
    EXPECT_FALSE(ui->ad());
    // The count was 0 after the ad that was closed early, so both charges come from this one.
    EXPECT_EQ(abilityCharges(), 2) << "watched out and closed with Return: the charges arrive";
}

} // namespace
