// What the window draws of the UI model and where a press lands, without a display: collectUi is the
// whole of the layout, and UiLayer's clicks run on the items it drew last.
#include "render/ui_layer.h"

#include "engine/game_object.h"
#include "engine/render_model.h"
#include "engine/ui.h"
#include "engine_fixture.h"
#include "platform/props/markers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::GameObject;
using engine::Vec2;
using render::UiItem;

// Lays out small UI trees at 1000 by 500 pixels and checks the resulting items and what presses on
// them do. There are two paths: items() collects a fresh list to inspect, while drawn() makes the
// layer draw and keep its own list, which clicks, mouse events and marker taps are then tested
// against. A test that presses must therefore call drawn() first, and again after moving
// something. Anchors are fractions of the parent counted from the bottom left, but item boxes are
// pixels from the top left, so expected heights are flipped.
constexpr int kWidth = 1000;
// The sides differ, so a mix-up of x and y changes the expected numbers.
constexpr int kHeight = 500;

class UiLayerTest : public testing_support::EngineTest {
protected:
    GameObject& object(const char* name, GameObject* parent = nullptr) {
        return engine().createObject(name, parent ? &parent->transform() : nullptr);
    }
    GameObject& canvas(const char* name, int order) {
        auto& o = object(name);
        o.addComponent<engine::Canvas>().sortOrder = order;
        return o;
    }
    // With only the anchors set, the object fills exactly that share of its parent. Directly under
    // a canvas, {0.1, 0.1} to {0.3, 0.3} gives x 100 to 300 and, after the flip, y 350 to 450.
    GameObject& placed(const char* name, GameObject& parent, Vec2 min, Vec2 max) {
        auto& o = object(name, &parent);
        auto& r = o.addComponent<engine::RectLayout>();
        r.anchorMin = min;
        r.anchorMax = max;
        return o;
    }
    // The listener keeps a reference to the caller's counter, so the counter must live for as long
    // as the button can be pressed.
    engine::Button& button(GameObject& o, int& clicks) {
        o.addComponent<engine::Image>();
        auto& b = o.addComponent<engine::Button>();
        b.addListener([&clicks] { ++clicks; });
        return b;
    }
    std::vector<UiItem> items() { return render::collectUi(engine(), kWidth, kHeight); }
    // The result points into the list passed in: keep that list in a variable, and do not use the
    // pointer after the list is rebuilt. Null means that no item has both this name and this kind.
    const UiItem* find(const std::vector<UiItem>& list, const std::string& name, UiItem::Kind kind) {
        for (const auto& i : list)
            if (i.kind == kind && i.object && i.object->name() == name) return &i;
        return nullptr;
    }
    // Draws once (headless: no ImGui), so that presses test against what was drawn.
    void drawn() { layer.draw(kWidth, kHeight); }
    Vec2 centre(const UiItem& i) { return (i.box.min + i.box.max) * 0.5f; }

    render::UiLayer layer{engine()};
};

TEST_F(UiLayerTest, LayoutsPlaceItemsFromTheTopLeftWithTheGroupsAlphaAndCanvasesInSortOrder) {
    auto& over = canvas("over", 5);
    auto& under = canvas("under", 0); // later in the scene but below: sort order decides
    auto& panel = placed("panel", under, {0.5f, 0.5f}, {1.0f, 1.0f});
    panel.addComponent<engine::Image>().color = engine::Color{0.05f, 0.08f, 0.12f, 0.8f};
    panel.addComponent<engine::CanvasGroup>().setAlpha(0.5f);
    // The lower half of the panel. The panel covers y 0 to 250 from the top, so the label begins
    // at 125.
    auto& label = placed("label", panel, {0.0f, 0.0f}, {1.0f, 0.5f});
    label.addComponent<engine::Text>().text = "Hello";
    placed("cover", over, {0.0f, 0.0f}, {1.0f, 1.0f}).addComponent<engine::Image>();
    // It has the highest order of the three, so if a disabled canvas were still collected, its
    // image would also take the last place that "cover" is expected to hold.
    auto& off = canvas("off", 9);
    off.getComponent<engine::Canvas>()->setEnabled(false);
    placed("hidden", off, {0, 0}, {1, 1}).addComponent<engine::Image>();
    placed("inactive", under, {0, 0}, {1, 1}).addComponent<engine::Image>();
    engine().find("inactive")->setActive(false);

    const auto list = items();
    const UiItem* p = find(list, "panel", UiItem::Kind::Image);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->box.min, (Vec2{500.0f, 0.0f})) << "the top right quarter, in pixels from the top left";
    EXPECT_EQ(p->box.max, (Vec2{1000.0f, 250.0f}));
    EXPECT_FLOAT_EQ(p->color.a, 0.4f) << "its own alpha times its group's";
    const UiItem* t = find(list, "label", UiItem::Kind::Text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->box.min, (Vec2{500.0f, 125.0f}));
    EXPECT_EQ(t->text, "Hello");
    EXPECT_NE(t->color.r, 0.0f) << "default black text on a dark panel is drawn in a colour that reads";
    EXPECT_FALSE(find(list, "hidden", UiItem::Kind::Image)) << "a switched-off canvas hides all below it";
    EXPECT_FALSE(find(list, "inactive", UiItem::Kind::Image));
    EXPECT_EQ(list.back().object->name(), "cover") << "the higher sort order is drawn last";
    // The point lies inside the panel's box too, so the hit has to go to the item drawn last.
    EXPECT_EQ(render::hitTest(list, {750.0f, 100.0f})->object->name(), "cover");
}

TEST_F(UiLayerTest, ButtonsWithoutALayoutSitSideBySideInTheirParentWithTheirNameAsLabel) {
    auto& root = canvas("hud", 0);
    auto& panel = placed("panel", root, {0.2f, 0.2f}, {0.8f, 0.8f});
    int clicks = 0;
    // One inside an object that only groups, which passes the panel's rectangle on: it joins the same row.
    auto& group = object("AllButton", &panel);
    button(object("ShowPauseMenu", &panel), clicks);
    button(object("Jump", &group), clicks);
    button(object("ChallangeMode0", &panel), clicks);
    const auto list = items();
    std::vector<const UiItem*> buttons;
    for (const char* name : {"ShowPauseMenu", "Jump", "ChallangeMode0"}) {
        buttons.push_back(find(list, name, UiItem::Kind::Button));
        ASSERT_TRUE(buttons.back()) << name;
    }
    // A space goes before each inner capital and before the digit, while the name's spelling is
    // kept as it is.
    EXPECT_EQ(buttons[0]->text, "Show Pause Menu");
    EXPECT_EQ(buttons[2]->text, "Challange Mode 0");
    // The panel's anchors in pixels: 0.2 to 0.8 of 1000 across and of 500 down.
    const render::PixelBox area{{200.0f, 100.0f}, {800.0f, 400.0f}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_TRUE(area.contains(buttons[i]->box.min) && area.contains(buttons[i]->box.max)) << i;
        EXPECT_GT(buttons[i]->box.size().x, 20.0f);
        // Taking j below i tests each pair once. Boxes may touch, but one has to end before the
        // other begins along x, which makes it a row and not a stack.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_TRUE(buttons[j]->box.max.x <= buttons[i]->box.min.x || buttons[i]->box.max.x <= buttons[j]->box.min.x)
                << "no two overlap: " << i << " " << j;
    }
}

TEST_F(UiLayerTest, AClickPressesTheButtonDrawnThereThroughItsClickAndSelectsIt) {
    auto& root = canvas("menu", 0);
    int play = 0, locked = 0, grouped = 0;
    auto& playObject = placed("Play", root, {0.1f, 0.1f}, {0.3f, 0.3f});
    button(playObject, play);
    // The label fills the button and has no button of its own, so a press on it must be passed up
    // to the parent.
    auto& label = placed("PlayText", playObject, {0, 0}, {1, 1});
    label.addComponent<engine::Text>().text = "PLAY";
    button(placed("Locked", root, {0.4f, 0.1f}, {0.6f, 0.3f}), locked).interactable = false;
    auto& group = placed("Group", root, {0.7f, 0.1f}, {0.9f, 0.3f});
    // The button inside stays interactable itself; the group's flag alone has to block it.
    group.addComponent<engine::CanvasGroup>().interactable = false;
    button(placed("Grouped", group, {0, 0}, {1, 1}), grouped);
    drawn();

    const auto& list = layer.items();
    const Vec2 onPlay = centre(*find(list, "PlayText", UiItem::Kind::Text));
    EXPECT_TRUE(layer.clickAt(onPlay)) << "a press on the label presses its button";
    EXPECT_EQ(play, 1);
    EXPECT_EQ(engine::EventSystem::currentSelectedGameObject(), &playObject);
    EXPECT_FALSE(find(list, "Play", UiItem::Kind::Button)->text.size()) << "a button with a text needs no label";

    EXPECT_FALSE(layer.clickAt(centre(*find(list, "Locked", UiItem::Kind::Button))));
    EXPECT_FALSE(layer.clickAt(centre(*find(list, "Grouped", UiItem::Kind::Button))));
    EXPECT_FALSE(layer.clickAt({999.0f, 10.0f})) << "nothing there";
    EXPECT_EQ(locked + grouped, 0);

    // A press that slides off its button before the release is no click.
    SDL_Event down{}, up{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = static_cast<int>(onPlay.x);
    down.button.y = static_cast<int>(onPlay.y);
    // A copy, so the release has the same button and position as the press until a test step moves
    // it.
    up = down;
    up.type = SDL_MOUSEBUTTONUP;
    EXPECT_TRUE(layer.handleEvent(down)) << "a press on the UI is the UI's";
    up.button.x = 990;
    // The release belongs to the UI because the press began there, even though it now lands on
    // nothing.
    EXPECT_TRUE(layer.handleEvent(up));
    EXPECT_EQ(play, 1);
    up.button.x = down.button.x;
    layer.handleEvent(down);
    layer.handleEvent(up);
    EXPECT_EQ(play, 2);

    SDL_Event miss = down;
    miss.button.x = 990;
    miss.button.y = 10;
    EXPECT_FALSE(layer.handleEvent(miss)) << "a press on nothing goes on to the game's pointer";
}

TEST_F(UiLayerTest, DraggingASliderSetsItsValueThroughItsListeners) {
    auto& root = canvas("menu", 0);
    auto& o = placed("Volume", root, {0.0f, 0.0f}, {0.5f, 0.1f});
    auto& slider = o.addComponent<engine::Slider>();
    slider.setRange(0.0f, 2.0f);
    // Starts outside the slider's range, so the value checked below can only have come from the
    // listener.
    float heard = -1.0f;
    slider.addListener([&](float v) { heard = v; });
    drawn();
    const UiItem* item = find(layer.items(), "Volume", UiItem::Kind::Slider);
    ASSERT_TRUE(item);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    // The slider is 500 pixels wide, so 125 is a quarter of the way along: 0.25 * 2 = 0.5. Its box
    // covers y 450 to 500, and 475 is the middle.
    e.button.x = 125;
    e.button.y = 475;
    EXPECT_TRUE(layer.handleEvent(e));
    EXPECT_FLOAT_EQ(heard, 0.5f);
    // No release was sent, so the drag still holds the slider and follows the pointer outside its
    // box.
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 600; // past the end: held at the maximum
    e.motion.y = 475;
    EXPECT_TRUE(layer.handleEvent(e));
    EXPECT_FLOAT_EQ(slider.value(), 2.0f);
}

TEST_F(UiLayerTest, ATargetMarkerIsAButtonDrawnOverWhatItMarksAndOnlyWhileInView) {
    auto& eye = object("eye");
    eye.setTag("MainCamera");
    auto& camera = eye.addComponent<engine::Camera>();
    camera.setFieldOfView(60.0f);
    auto& prey = object("prey");
    prey.transform().setPosition({0.0f, 0.0f, 10.0f});
    auto& markerObject = object("ButtonSetTarget", &prey);
    auto& marker = markerObject.addComponent<platform::props::TargetMarker>();
    marker.target = prey.transform();
    marker.offset = {0.0f, 2.0f, 0.0f};
    // Without this the marker could still be offered when its target is out of view, which the
    // last part of the test rules out.
    marker.showOffScreen = false;
    int taps = 0;
    markerObject.addComponent<engine::Button>().addListener([&] { ++taps; });
    drawn();

    const UiItem* item = find(layer.items(), "ButtonSetTarget", UiItem::Kind::Marker);
    ASSERT_TRUE(item);
    // Kept as a value, because the later drawn() replaces the list that item points into and this
    // spot is pressed again after it.
    const Vec2 at = centre(*item);
    EXPECT_NEAR(at.x, kWidth / 2.0f, 0.5f);
    // Two units up at ten ahead, with a 60-degree view: tan(30) * 10 is the top edge.
    const float expectedY = kHeight / 2.0f * (1.0f - 2.0f / (10.0f * std::tan(glm::radians(30.0f))));
    // The edge is at about 5.77 units, so two units up is 0.346 of the way from the middle: 250 *
    // (1 - 0.346) is about 163 pixels from the top.
    EXPECT_NEAR(at.y, expectedY, 0.5f);
    EXPECT_TRUE(layer.clickAt(at));
    EXPECT_EQ(taps, 1);
    // Needs no position: it presses the marker's button directly, and the same listener counts it.
    EXPECT_TRUE(layer.tapNearestMarker());
    EXPECT_EQ(taps, 2);

    prey.transform().setPosition({0.0f, 0.0f, -10.0f});
    drawn();
    EXPECT_FALSE(find(layer.items(), "ButtonSetTarget", UiItem::Kind::Marker)) << "behind the camera: not offered";
    EXPECT_FALSE(layer.clickAt(at));
    EXPECT_EQ(taps, 2);
}

} // namespace
