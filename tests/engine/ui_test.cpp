#include "engine/ui.h"

#include "engine_fixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A game component that buttons and sliders are bound to by operation name.
class Menu : public Component {
public:
    // Both operations append to one list, which therefore keeps their order too. Floats pass
    // through std::to_string with six decimals, so 0.25 is recorded as "SetVolume 0.250000".
    std::vector<std::string> calls;
    void ChallangeMode(int mode) { calls.push_back("ChallangeMode " + std::to_string(mode)); }
    void SetVolume(float v) { calls.push_back("SetVolume " + std::to_string(v)); }
};

class UiTest : public testing_support::EngineTest {
protected:
    UiTest() {
        // Registration has to come before a test binds by name, because the operation is looked up
        // when the binding is made. The type name given here also appears in the log message about
        // a destroyed target.
        engine().operations().type<Menu>("Menu").op("ChallangeMode", &Menu::ChallangeMode).op("SetVolume",
                                                                                                &Menu::SetVolume);
        canvas = &engine().createObject("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<RectLayout>();
        menu = &canvas->addComponent<Menu>();
    }

    // A button object under `parent` (the canvas by default) with a full-size layout and an image.
    GameObject& makeButton(const std::string& name, GameObject* parent = nullptr) {
        // The member call binds tighter than &, so this is the address of the chosen object's
        // transform.
        auto& o = engine().createObject(name, &(parent ? *parent : *canvas).transform());
        o.addComponent<RectLayout>();
        o.addComponent<Image>();
        o.addComponent<Button>();
        return o;
    }

    GameObject* canvas = nullptr;
    Menu* menu = nullptr;
};

TEST_F(UiTest, FillAndAlphaStayWithinZeroAndOne) {
    auto& o = engine().createObject("bar");
    auto& image = o.addComponent<Image>();
    auto& group = o.addComponent<CanvasGroup>();
    // NaN compares false with every number, so a clamp built on < and > can let it through; the
    // setters have to deal with it separately. Reusing the same two components for all rows is
    // what gives the NaN row a previous value to keep.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float set;
        float expected;
    };
    // NaN keeps the previous value (0.4 from the row before).
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.4f, 0.4f}, Case{nan, 0.4f}}) {
        image.setFillAmount(c.set);
        group.setAlpha(c.set);
        EXPECT_FLOAT_EQ(image.fillAmount(), c.expected) << c.set;
        EXPECT_FLOAT_EQ(group.alpha(), c.expected) << c.set;
    }
}

TEST_F(UiTest, AButtonThePlayerCouldNotPressDoesNothing) {
    struct Case {
        const char* what;
        // Runs after the listener is attached and just before the click, so a row spoils (or
        // spares) a button that would otherwise be pressable.
        std::function<void(GameObject& button, GameObject& panel)> setUp;
        // Drives three checks: what click() returns, whether the listener ran and whether the
        // button became the selected object. A refused click must leave no trace in the last two.
        bool clicks;
    };
    const std::vector<Case> cases = {
        {"plain", [](GameObject&, GameObject&) {}, true},
        {"inactive object", [](GameObject& b, GameObject&) { b.setActive(false); }, false},
        {"inactive parent", [](GameObject&, GameObject& p) { p.setActive(false); }, false},
        {"disabled button", [](GameObject& b, GameObject&) { b.getComponent<Button>()->setEnabled(false); }, false},
        {"not interactable", [](GameObject& b, GameObject&) { b.getComponent<Button>()->interactable = false; },
         false},
        {"group above not interactable",
         [](GameObject&, GameObject& p) { p.addComponent<CanvasGroup>().interactable = false; }, false},
        {"group on the canvas, two levels up, not interactable",
         [this](GameObject&, GameObject&) { canvas->addComponent<CanvasGroup>().interactable = false; }, false},
        {"disabled group does not count",
         [](GameObject&, GameObject& p) {
             auto& g = p.addComponent<CanvasGroup>();
             g.interactable = false;
             g.setEnabled(false);
         },
         true},
        {"inner group ignores the blocking one above",
         [](GameObject& b, GameObject& p) {
             p.addComponent<CanvasGroup>().interactable = false;
             // Set on the button's own group, the flag cuts off the groups further up, so the
             // panel's refusal no longer counts.
             b.addComponent<CanvasGroup>().ignoreParentGroups = true;
         },
         true},
        {"inner group is interactable but the one above is not",
         [](GameObject& b, GameObject& p) {
             p.addComponent<CanvasGroup>().interactable = false;
             // A new group permits interaction, but that does not override the panel: without
             // ignoreParentGroups, one refusing group on the way up is enough.
             b.addComponent<CanvasGroup>();
         },
         false},
    };
    for (const auto& c : cases) {
        auto& panel = engine().createObject(std::string("panel ") + c.what, &canvas->transform());
        auto& button = makeButton(std::string("button ") + c.what, &panel);
        int runs = 0;
        button.getComponent<Button>()->addListener([&] { ++runs; });
        // The selection outlives a row. Without this reset the button clicked in the "plain" row
        // would still be selected when the next row expects nullptr.
        EventSystem::setSelectedGameObject(nullptr);
        c.setUp(button, panel);

        EXPECT_EQ(button.getComponent<Button>()->click(), c.clicks) << c.what;
        EXPECT_EQ(runs, c.clicks ? 1 : 0) << c.what;
        EXPECT_EQ(EventSystem::currentSelectedGameObject(), c.clicks ? &button : nullptr) << c.what;
        // The canvas is shared by the rows, unlike the panel and the button. A group left on it
        // would block the next row, "disabled group does not count", which expects its click to
        // work. The frame stepped afterwards lets the removal take effect.
        if (auto* g = canvas->getComponent<CanvasGroup>()) engine().destroy(*g);
        stepFrames(1);
    }
}

TEST_F(UiTest, ClickRunsEveryListenerInOrderWithItsObjectSelected) {
    auto& o = makeButton("ChallangeMode3");
    auto& button = *o.getComponent<Button>();
    std::vector<std::string> seen;
    button.addListener([&] {
        auto* selected = EventSystem::currentSelectedGameObject();
        seen.push_back("first sees " + (selected ? selected->name() : std::string("nothing")));
    });
    // The exception must stay inside the click: it is logged as an error, and the listeners after
    // it still run.
    button.addListener([&]() -> void { throw std::runtime_error("listener broke"); });
    button.addListener(*menu, "ChallangeMode", {3});
    const auto removed = button.addListener([&] { seen.push_back("removed"); });
    button.addListener([&] {
        seen.push_back("last");
        // Added while the list is being run, this listener has to wait for the next click, which
        // is why the first click records nothing after "last".
        button.addListener([&] { seen.push_back("added during a click"); });
    });
    EXPECT_TRUE(button.removeListener(removed));
    // The handle is spent after the first removal, so a second one reports false and changes
    // nothing.
    EXPECT_FALSE(button.removeListener(removed));

    ASSERT_TRUE(button.click());
    EXPECT_EQ(seen, (std::vector<std::string>{"first sees ChallangeMode3", "last"}));
    EXPECT_EQ(menu->calls, std::vector<std::string>{"ChallangeMode 3"});
    EXPECT_TRUE(engine().log().contains("listener broke", LogLevel::Error));

    seen.clear();
    // The first click's addition now stands at the end of the list and runs last. This click adds
    // one more, which waits in its turn.
    button.click();
    EXPECT_EQ(seen.back(), "added during a click");
}

TEST_F(UiTest, BindingsAreCheckedWhenMadeAndADestroyedTargetIsReportedOnClick) {
    auto& button = *makeButton("b").getComponent<Button>();
    struct Case {
        const char* op;
        std::vector<Value> args;
    };
    // Four ways to fail at binding time: an unknown operation, a missing argument, a string where
    // an int is needed, and one argument too many.
    for (const Case& c : {Case{"NoSuchOperation", {}}, Case{"ChallangeMode", {}},
                          Case{"ChallangeMode", {std::string("three")}}, Case{"ChallangeMode", {1, 2}}}) {
        EXPECT_THROW(button.addListener(*menu, c.op, c.args), OperationError) << c.op << " " << c.args.size();
    }
    EXPECT_EQ(button.listenerCount(), 0u);

    auto& other = engine().createObject("other");
    // A second Menu on an object of its own, so that destroying the target leaves the fixture's
    // menu and canvas alone.
    auto& gone = other.addComponent<Menu>();
    button.addListener(gone, "ChallangeMode", {1});
    int after = 0;
    button.addListener([&] { ++after; });
    engine().destroy(other);
    stepFrames(1);
    // A dead target does not make the click fail: the press itself was valid, so the result is
    // true and the loss shows up in the log.
    EXPECT_TRUE(button.click());
    EXPECT_EQ(after, 1) << "the listeners after a broken one still run";
    EXPECT_TRUE(engine().log().contains("Menu.ChallangeMode: the object it was bound to has been destroyed",
                                        LogLevel::Error));
}

TEST_F(UiTest, ClickByNamePicksTheFirstPressableButtonOrSaysWhyNot) {
    std::string error;
    EXPECT_FALSE(clickByName(engine(), "Play", &error));
    EXPECT_EQ(error, "no active object named Play");

    // The objects named Play pile up through the test, so each call searches past those made
    // earlier. An inactive one counts as absent, hence the unchanged message.
    engine().createObject("Play", &canvas->transform()).setActive(false);
    EXPECT_FALSE(clickByName(engine(), "Play", &error));
    EXPECT_EQ(error, "no active object named Play");

    engine().createObject("Play", &canvas->transform());
    EXPECT_FALSE(clickByName(engine(), "Play", &error));
    EXPECT_EQ(error, "Play has no button");

    // The bare Play object is still there and came first, yet the message is now about the locked
    // button.
    auto& locked = makeButton("Play");
    locked.getComponent<Button>()->interactable = false;
    EXPECT_FALSE(clickByName(engine(), "Play", &error));
    EXPECT_EQ(error, "Play is not interactable");

    auto& open = makeButton("Play");
    int lockedRuns = 0;
    int openRuns = 0;
    locked.getComponent<Button>()->addListener([&] { ++lockedRuns; });
    open.getComponent<Button>()->addListener([&] { ++openRuns; });
    // Still holds "Play is not interactable" from the call before; cleared so that the check for
    // an empty string means the successful call wrote no reason.
    error.clear();
    EXPECT_TRUE(clickByName(engine(), "Play", &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(lockedRuns, 0);
    EXPECT_EQ(openRuns, 1);
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), &open);
}

TEST_F(UiTest, SliderListenersHearOnlyRealChanges) {
    auto& slider = engine().createObject("volume").addComponent<Slider>();
    std::vector<float> heard;
    slider.addListener([&](float v) { heard.push_back(v); });
    // Bound without arguments, the operation receives the slider's value, so it must accept a
    // float.
    slider.addListener(*menu, "SetVolume");
    EXPECT_THROW(slider.addListener(*menu, "ChallangeMode"), OperationError) << "takes an int, not the value";

    slider.setValue(0.0f);                  // already 0
    slider.setValue(0.25f);                 // change
    slider.setValue(0.25f);                 // same
    slider.setValue(7.0f);                  // clamped to 1
    slider.setValue(3.0f);                  // still 1
    slider.setValue(std::nanf(""));         // ignored
    slider.setValueWithoutNotify(0.5f);     // silent
    // Narrowing the range moves the value and therefore notifies, even though the 0.5 it replaces
    // was set silently.
    slider.setRange(0.0f, 0.3f);            // 0.5 no longer fits: 0.3
    slider.setRange(0.0f, 10.0f);           // 0.3 still fits
    // Switching this on notifies nobody and the stored 0.3 is not reported as rounded; the next
    // setValue applies the rounding before comparing with the old value.
    slider.wholeNumbers = true;
    slider.setValue(2.6f);                  // 3
    slider.setValue(3.4f);                  // still 3
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 1.0f, 0.3f, 3.0f}));
    // The operation heard the same number of changes as the lambda, and the binding refused above
    // left no call behind.
    EXPECT_EQ(menu->calls.size(), heard.size());
    EXPECT_FLOAT_EQ(slider.value(), 3.0f);

    slider.setRange(5.0f, 2.0f); // a maximum below the minimum is raised to it
    EXPECT_FLOAT_EQ(slider.minValue(), 5.0f);
    EXPECT_FLOAT_EQ(slider.maxValue(), 5.0f);
    EXPECT_FLOAT_EQ(slider.value(), 5.0f);
}

TEST_F(UiTest, LayoutsNestAndTouchesReachTheTopmostTargetThatTakesThem) {
    const Vec2 screen{800, 600};
    // A right-half panel with a button in its top quarter, inset by 10 units.
    auto& panel = engine().createObject("panel", &canvas->transform());
    auto& panelLayout = panel.addComponent<RectLayout>();
    // With the other anchors and offsets at their defaults, the panel spans x 400 to 800 and the
    // full height of 600.
    panelLayout.anchorMin = {0.5f, 0.0f};
    // An object without a layout passes its parent's rectangle on, so the button still resolves
    // against the panel.
    auto& bare = engine().createObject("no layout", &panel.transform());
    auto& buttonObj = makeButton("ok", &bare);
    auto& layout = *buttonObj.getComponent<RectLayout>();
    // Against the panel the bottom edge is 0.75 * 600 = 450, plus 10 gives 460, and the left edge
    // is 400 + 10 = 410. The negative maximum offsets pull the far corner in from (800, 600) to
    // (790, 590).
    layout.anchorMin = {0.0f, 0.75f};
    layout.offsetMin = {10, 10};
    layout.offsetMax = {-10, -10};
    EXPECT_EQ(layout.resolve(screen), (Rect{{410, 460}, {790, 590}}));

    int okClicks = 0;
    buttonObj.getComponent<Button>()->addListener([&] { ++okClicks; });
    const Vec2 onButton{600, 500};
    EXPECT_EQ(EventSystem::raycast(engine(), onButton, screen), &buttonObj);
    EXPECT_EQ(EventSystem::raycast(engine(), {100, 500}, screen), nullptr);
    EXPECT_TRUE(EventSystem::clickAt(engine(), onButton, screen));
    EXPECT_EQ(okClicks, 1);

    // A full-screen image on a higher canvas covers the button; while its group lets touches through, the
    // button is reached again.
    auto& overlay = engine().createObject("overlay");
    overlay.addComponent<Canvas>().sortOrder = 5;
    auto& shade = engine().createObject("shade", &overlay.transform());
    shade.addComponent<RectLayout>();
    // An image is enough to catch a touch. With no button on it the click returns false, and the
    // touch does not fall through to the button underneath.
    shade.addComponent<Image>();
    EXPECT_EQ(EventSystem::raycast(engine(), onButton, screen), &shade);
    EXPECT_FALSE(EventSystem::clickAt(engine(), onButton, screen));
    auto& group = overlay.addComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    EXPECT_EQ(EventSystem::raycast(engine(), onButton, screen), &buttonObj);
    // The canvas is disabled before the group blocks again, so the disabled canvas is the one
    // reason left for the touch to get through.
    overlay.getComponent<Canvas>()->setEnabled(false);
    group.blocksRaycasts = true;
    EXPECT_EQ(EventSystem::raycast(engine(), onButton, screen), &buttonObj) << "a disabled canvas takes nothing";

    // A touch on a button that is not interactable is swallowed, not passed to what lies below.
    auto& below = makeButton("below");
    int belowClicks = 0;
    below.getComponent<Button>()->addListener([&] { ++belowClicks; });
    // Reparenting puts the button after "below" among the canvas's children, hence on top. Its
    // anchors now apply to the whole canvas, giving (10, 460) to (790, 590), which still contains
    // the touch point.
    buttonObj.transform().setParent(&canvas->transform(), false);
    buttonObj.getComponent<Button>()->interactable = false;
    EXPECT_EQ(EventSystem::raycast(engine(), onButton, screen), &buttonObj) << "the later sibling is on top";
    EXPECT_FALSE(EventSystem::clickAt(engine(), onButton, screen));
    EXPECT_EQ(belowClicks, 0);
    EXPECT_EQ(okClicks, 1);
}

TEST_F(UiTest, AListPlacesItsShownEntriesAsRowsFromTheTopAndSharesTheHeightWhenTheyOverflow) {
    const Vec2 screen{800, 600};
    auto& list = engine().createObject("list", &canvas->transform());
    auto& rows = list.addComponent<VerticalLayoutGroup>();
    rows.rowHeight = 0.25f;
    rows.spacing = 0.0f;
    std::vector<GameObject*> entries;
    const auto add = [&] {
        entries.push_back(&engine().createObject("entry" + std::to_string(entries.size()), &list.transform()));
        return entries.back();
    };
    add();
    add()->setActive(false);
    add();
    stepFrames(1);
    // Bottom and top edge of an entry's row.
    const auto edges = [&](GameObject* o) {
        const Rect r = o->getComponent<RectLayout>()->resolve(screen);
        EXPECT_NEAR(r.min.x, 0.0f, 0.01f);
        EXPECT_NEAR(r.max.x, 800.0f, 0.01f);
        return std::vector<int>{static_cast<int>(std::lround(r.min.y)), static_cast<int>(std::lround(r.max.y))};
    };
    EXPECT_EQ(edges(entries[0]), (std::vector<int>{450, 600})) << "the first row at the top";
    EXPECT_EQ(edges(entries[2]), (std::vector<int>{300, 450})) << "a hidden entry takes no row";

    // Entries added in a frame are in place when it is drawn; past four, the rows share the height.
    for (int i = 0; i < 3; ++i) add();
    stepFrames(1);
    EXPECT_EQ(edges(entries[5]), (std::vector<int>{0, 120})) << "five rows of a fifth each, the last at the bottom";
}

} // namespace
