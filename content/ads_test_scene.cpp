// "AdsTest" (build index 3): the build's test screen for the ads, outside the game's flow. No menu leads
// here; a tester loads it by name (the driver's `load`). Two panels to swap, as the menu swaps its own, and a
// way into "GamePlay". The buttons sit on the canvas, not in the panels, so each can be pressed at any time.
#include "content/scenes.h"

#include "ads/ad_placements.h"
#include "content/gameplay_parts.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace content {

namespace {

using gameplay::Builder;
using gameplay::rect;

engine::GameObject& panel(Builder& b, std::string name, engine::GameObject& canvas, bool active, std::string title) {
    auto& o = b.object(std::move(name), &canvas, active);
    rect(o, {0.1f, 0.3f}, {0.9f, 0.85f});
    o.addComponent<engine::Image>().color = engine::Color{0.05f, 0.08f, 0.12f, 0.92f};
    b.text("Title", &o, std::move(title));
    return o;
}

void button(Builder& b, ads::AdsTest_GF& screen, const std::string& op, engine::GameObject& canvas, float left,
            std::string label) {
    auto& o = b.button(op, &canvas, screen, op).gameObject();
    rect(o, {left, 0.08f}, {left + 0.26f, 0.22f});
    b.text("Label", &o, std::move(label));
}

} // namespace

void buildAdsTest(engine::Scene& scene) {
    Builder b(scene);
    auto& canvas = b.object("AdsTest");
    canvas.addComponent<engine::Canvas>();
    auto& screen = canvas.addComponent<ads::AdsTest_GF>();
    screen.mainMenuPanel = panel(b, "mainMenuPanel", canvas, true, "Main menu");
    screen.selectionPanel = panel(b, "selectionPanel", canvas, false, "Selection");
    button(b, screen, "ShowMainMenu", canvas, 0.06f, "Main menu");
    button(b, screen, "ShowSelection", canvas, 0.37f, "Selection");
    button(b, screen, "PlayGame", canvas, 0.68f, "Play");
}

} // namespace content
