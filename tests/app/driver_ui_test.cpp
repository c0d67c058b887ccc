// click, and the UI fields of "object" and "screen", over a small menu built here.
#include "driver_fixture.h"

#include "engine/images.h"

#include "engine/ui.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Records which buttons fired, in order. An empty list proves that a refused click ran no
// listener.
struct Clicks : engine::Component {
    std::vector<std::string> seen;
    void bump(std::string what) { seen.push_back(std::move(what)); }
};

// The listener passes the button's own object name, so the list in Clicks tells which button was
// pressed. It names the method "Bump", the name under which the fixture registers it. Returning
// the button lets callers change its flags in the same statement.
engine::Button& addButton(engine::GameObject& o, Clicks& clicks) {
    auto& button = o.addComponent<engine::Button>();
    button.addListener(clicks, "Bump", {engine::Value(o.name())});
    return button;
}

class DriverUiTest : public testing_support::DriverFixture {
protected:
    DriverUiTest() {
        engine().operations().type<Clicks>("Clicks").op("Bump", &Clicks::bump);
        // The scene is built when the load below completes, and only then is `clicks` set. The
        // pointer is not owned and is good only while the Menu scene and its Clicks object exist.
        engine().scenes().addToBuild("Menu", [this](engine::Scene& s) {
            clicks = &s.createObject("Clicks").addComponent<Clicks>();
            auto& canvas = s.createObject("Canvas");
            canvas.addComponent<engine::Canvas>();
            const auto under = [&](const char* name, engine::GameObject& parent) -> engine::GameObject& {
                return s.createObject(name, &parent.transform());
            };

            auto& title = under("Title", canvas).addComponent<engine::Text>();
            title.text = "Choose a level";
            // The colour's alpha is what "object" reports as alpha for an object that has no
            // canvas group.
            title.color.a = 0.5f;
            under("Loading", canvas).addComponent<engine::Image>().setFillAmount(0.25f);
            // Has two sources of alpha, 0.8 in the image and 0.4 in the group. The reply is
            // expected to give 0.4, neither the image's value nor the product 0.32.
            auto& fader = under("Fader", canvas);
            fader.addComponent<engine::Image>().color.a = 0.8f;
            fader.addComponent<engine::CanvasGroup>().setAlpha(0.4f);

            // A namesake that comes first but is inactive: the click must reach the active one.
            auto& hiddenPlay = under("Play", canvas);
            addButton(hiddenPlay, *clicks);
            hiddenPlay.setActive(false);
            auto& play = under("Play", canvas);
            play.addComponent<engine::Image>();
            auto& caption = play.addComponent<engine::Text>();
            caption.text = "PLAY";
            addButton(play, *clicks);

            // Switched off by its own flag. Buy, just below, keeps its own flag on and is blocked
            // by the canvas group of its parent, Shop, so the two cover both ways of being locked.
            addButton(under("Locked", canvas), *clicks).interactable = false;
            auto& shop = under("Shop", canvas);
            shop.addComponent<engine::CanvasGroup>().interactable = false;
            addButton(under("Buy", shop), *clicks);
            // The button's own flag is on, but the object is inactive, so it is reported as not
            // interactable and a click does not find it by name.
            auto& hidden = under("Hidden", canvas);
            addButton(hidden, *clicks);
            hidden.setActive(false);
            under("Label", canvas).addComponent<engine::Text>().text = "Coins: 20";
            auto& volume = under("Volume", canvas).addComponent<engine::Slider>();
            volume.setValue(0.3f);
            // The object is active and only its text component is disabled. "object" still tells
            // the text, with enabled false, while "screen" leaves the object out.
            auto& muted = under("Muted", canvas).addComponent<engine::Text>();
            muted.text = "muted";
            muted.setEnabled(false);

            // The canvas component is off while the object stays active, so Ghost is active and
            // enabled and must still be missing from the screen listing.
            auto& off = s.createObject("OffCanvas");
            off.addComponent<engine::Canvas>().setEnabled(false);
            under("Ghost", off).addComponent<engine::Text>().text = "boo";
            s.createObject("Plain");
        });
        engine().scenes().loadScene(0);
        engine().frame(1.0 / 60.0);
    }

    // The reply of "object" without the fields every object has.
    json uiFields(const std::string& name) {
        // The name goes into the JSON as it is, so it must not contain quotes or backslashes.
        json r = ok(R"({"cmd":"object","name":")" + name + "\"}");
        EXPECT_EQ(r["found"], true) << name;
        // Dropping the common fields allows a comparison with the whole remaining reply, which
        // fails on a surplus UI field as well as on a missing one.
        for (const char* common :
             {"ok", "found", "name", "scene", "active", "activeInHierarchy", "tag", "layer", "position", "children"})
            r.erase(common);
        return r;
    }

    Clicks* clicks = nullptr;
};

TEST_F(DriverUiTest, ClickRunsTheListenersOfTheActiveButtonAtOnceAndSelectsIt) {
    // Taken before the click, to show that the listener has run by the time the reply comes,
    // without waiting for a frame.
    const long frame = engine().time().frameCount();
    EXPECT_EQ(ok(R"({"cmd":"click","name":"Play"})"), json({{"ok", true}, {"clicked", "Play"}}));
    EXPECT_EQ(clicks->seen, std::vector<std::string>{"Play"}) << "once, and only the active namesake";
    EXPECT_EQ(engine().time().frameCount(), frame) << "the listeners ran between frames";
    const auto* selected = engine::EventSystem::currentSelectedGameObject();
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->name() == "Play" && selected->activeInHierarchy());

    // A button that becomes interactable again can be clicked again.
    engine().find("Locked")->getComponent<engine::Button>()->interactable = true;
    ok(R"({"cmd":"click","name":"Locked"})");
    EXPECT_EQ(clicks->seen, (std::vector<std::string>{"Play", "Locked"}));
}

// The wording tells the causes apart: Hidden exists but counts as no active object, Label is found
// but has no button, and Locked and Buy have buttons that cannot be pressed.
TEST_F(DriverUiTest, ClickRefusesWhatAPlayerCouldNotPressAndRunsNothing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"cmd":"click","name":"Nowhere"})", "click: no active object named Nowhere"},
        {R"({"cmd":"click","name":"Hidden"})", "click: no active object named Hidden"},
        {R"({"cmd":"click","name":"Label"})", "click: Label has no button"},
        {R"({"cmd":"click","name":"Locked"})", "click: Locked is not interactable"},
        {R"({"cmd":"click","name":"Buy"})", "click: Buy is not interactable"},
        {R"({"cmd":"click"})", "click: name is missing"},
        {R"({"cmd":"click","name":7})", "click: name must be a string"},
        {R"({"cmd":"click","name":""})", "click: name must not be empty"},
        {R"({"cmd":"click","name":"Play","twice":true})",
         "click: twice is not a field of this command (it takes cmd, name, child)"},
    };
    for (const auto& [line, error] : cases) {
        refused(line, error);
        // The frame gives a listener that was wrongly put off until later the chance to run before
        // the list is checked at the end.
        ok(R"({"cmd":"step"})");
    }
    EXPECT_TRUE(clicks->seen.empty());
    // The selection is read through a static function, so this also needs it not to carry over
    // from a test that ran earlier in the same process.
    EXPECT_EQ(engine::EventSystem::currentSelectedGameObject(), nullptr);
}

TEST_F(DriverUiTest, ObjectTellsTextFillAlphaInteractableAndWhichPartsAreEnabled) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Title", R"({"text":"Choose a level","alpha":0.5,"enabled":{"text":true}})"},
        {"Loading", R"({"fill":0.25,"sprite":false,"alpha":1.0,"enabled":{"image":true}})"},
        {"Fader", R"({"fill":1.0,"sprite":false,"alpha":0.4,"enabled":{"canvasGroup":true,"image":true}})"},
        {"Play", R"({"text":"PLAY","fill":1.0,"sprite":false,"alpha":1.0,"interactable":true,
                     "enabled":{"text":true,"image":true,"button":true}})"},
        {"Locked", R"({"interactable":false,"enabled":{"button":true}})"},
        {"Buy", R"({"interactable":false,"enabled":{"button":true}})"},
        {"Hidden", R"({"interactable":false,"enabled":{"button":true}})"},
        {"Volume", R"({"interactable":true,"value":0.3,"enabled":{"slider":true}})"},
        {"Muted", R"({"text":"muted","alpha":1.0,"enabled":{"text":false}})"},
        {"OffCanvas", R"({"enabled":{"canvas":false}})"},
        {"Plain", "{}"},
    };
    // Parsing the expected text makes the order of the fields irrelevant. Plain gives an empty
    // object: without UI components there are no UI fields, not even an empty "enabled".
    for (const auto& [name, expected] : cases) EXPECT_EQ(uiFields(name), json::parse(expected)) << name;

    // The fields follow the game's changes.
    auto* shop = engine().find("Shop");
    // Buy's own flag was never off, so opening the group above it is enough. No frame runs before
    // the checks, so the values are worked out when asked for.
    shop->getComponent<engine::CanvasGroup>()->interactable = true;
    // This must reach the active Play, although the inactive namesake was created first. Disabling
    // the component makes the button not interactable, even though its interactable flag stays on.
    engine().find("Play")->getComponent<engine::Button>()->setEnabled(false);
    EXPECT_EQ(uiFields("Buy")["interactable"], true);
    EXPECT_EQ(uiFields("Play")["interactable"], false);
    auto texture = std::make_shared<engine::Texture2D>();
    texture->width = texture->height = 2;
    // 2 x 2 pixels with four values each make 16. The sprite's content does not matter here, only
    // that the image now has one.
    texture->pixels.assign(16, 255);
    engine().find("Fader")->getComponent<engine::Image>()->sprite = engine::Sprite::create(texture, {0, 0, 2, 2});
    EXPECT_EQ(uiFields("Fader")["sprite"], true);
    EXPECT_EQ(uiFields("Play")["enabled"]["button"], false);
}

TEST_F(DriverUiTest, ScreenListsTheVisibleUiInDrawingOrder) {
    // Nine entries are expected. Shop is missing because a canvas group alone makes no entry,
    // though its child Buy is listed; inactive objects, the disabled text and everything under
    // OffCanvas are missing too. Alpha, sprite and enabled appear only in the reply of "object".
    const json ui = ok(R"({"cmd":"screen"})")["ui"];
    const json expected = json::parse(R"([
        {"name":"Canvas"},
        {"name":"Title","text":"Choose a level"},
        {"name":"Loading","fill":0.25},
        {"name":"Fader","fill":1.0},
        {"name":"Play","text":"PLAY","fill":1.0,"interactable":true},
        {"name":"Locked","interactable":false},
        {"name":"Buy","interactable":false},
        {"name":"Label","text":"Coins: 20"},
        {"name":"Volume","interactable":true,"value":0.3}])");
    EXPECT_EQ(ui["objects"], expected);
    EXPECT_EQ(ui["total"], expected.size());
    EXPECT_EQ(ui["truncated"], false);

    // Drawing order, not creation order: a label moved under the title follows it. A switched-off canvas
    // hides everything under it.
    engine().find("Label")->transform().setParent(&engine().find("Title")->transform());
    const json moved = ok(R"({"cmd":"screen"})")["ui"]["objects"];
    ASSERT_EQ(moved.size(), expected.size());
    EXPECT_EQ(moved[2]["name"], "Label") << moved.dump();
    EXPECT_EQ(moved[3]["name"], "Loading");
    engine().find("Canvas")->getComponent<engine::Canvas>()->setEnabled(false);
    // The only other canvas in the scene is off from the start, so nothing remains. The list must
    // then be an empty array, not null.
    EXPECT_EQ(ok(R"({"cmd":"screen"})")["ui"]["objects"], json::array());
}

TEST_F(DriverUiTest, ScreenBoundsTheUiListAndSaysHowMuchItLeftOut) {
    auto& list = engine().createObject("List");
    list.addComponent<engine::Canvas>();
    // Five rows more than the limit, on top of ten other entries, so 15 entries are left out.
    // Deriving the number from the constant keeps the test valid if the limit is raised.
    const std::size_t extra = app::Driver::kMaxUiEntries + 5;
    for (std::size_t i = 0; i < extra; ++i)
        engine().createObject("Row" + std::to_string(i), &list.transform()).addComponent<engine::Text>().text = "row";
    const json ui = ok(R"({"cmd":"screen"})")["ui"];
    ASSERT_EQ(ui["objects"].size(), app::Driver::kMaxUiEntries);
    // The total goes on counting past the limit, so a reader can work out how many entries are
    // missing.
    EXPECT_EQ(ui["total"], 9 + 1 + extra) << "the menu's nine, the list and its rows";
    EXPECT_EQ(ui["truncated"], true);
    // The menu takes places 0 to 8 and List takes 9, so the first row is at 10. The cut must come
    // at the end of the list.
    EXPECT_EQ(ui["objects"][10]["name"], "Row0") << "the first entries are kept, in order";
}

// A level button of the selection screen, whose looks are known by their position only.
class DriverChildPathTest : public DriverUiTest {
protected:
    // Runs after the base constructor has loaded the Menu scene, so Canvas and `clicks` are ready.
    // The children's order is what the tests address: 0 Passed, 1 Current, 2 Number, 3
    // WatchVideoToUnlock, 4 watchVideoToPlay. Inserting one in between would shift every path
    // below.
    DriverChildPathTest() {
        auto& canvas = *engine().find("Canvas");
        auto& level = engine().createObject("7", &canvas.transform());
        // A button's own flag does not pass down to its children, unlike that of a canvas group,
        // so WatchVideoToUnlock below can still be clicked.
        addButton(level, *clicks).interactable = false;
        const auto child = [&](const char* name) -> engine::GameObject& {
            return engine().createObject(name, &level.transform());
        };
        addButton(child("Passed"), *clicks).interactable = false;
        child("Current");
        child("Number").addComponent<engine::Text>().text = "7";
        auto& unlock = child("WatchVideoToUnlock");
        addButton(unlock, *clicks);
        // A second object named Label besides the one in the menu. A lookup by name alone could
        // return the wrong one; the path [3,0] cannot.
        engine().createObject("Label", &unlock.transform()).addComponent<engine::Text>().text = "Unlock";
        auto& playOnce = child("watchVideoToPlay");
        addButton(playOnce, *clicks);
        // Being inactive does not take it out of the numbering: it is still child 4, and "7" has
        // five children.
        playOnce.setActive(false);
    }
};

TEST_F(DriverChildPathTest, ObjectAndClickReachAChildByItsPosition) {
    // An empty path means the named object itself, and each further number goes one level deeper:
    // [3,0] is the first child of the fourth child. The inactive child can be looked up as well.
    const std::vector<std::pair<std::string, std::string>> found = {
        {"[]", "7"}, {"[2]", "Number"}, {"[3]", "WatchVideoToUnlock"}, {"[3,0]", "Label"}, {"[4]", "watchVideoToPlay"}};
    for (const auto& [path, name] : found) {
        const json r = ok(R"({"cmd":"object","name":"7","child":)" + path + "}");
        EXPECT_EQ(r["found"], true) << path;
        EXPECT_EQ(r["name"], name) << path;
    }
    EXPECT_EQ(ok(R"({"cmd":"object","name":"7","child":[2]})")["text"], "7");
    // The menu's own Label reads "Coins: 20", so this text proves that the path was followed.
    EXPECT_EQ(ok(R"({"cmd":"object","name":"7","child":[3,0]})")["text"], "Unlock");
    EXPECT_EQ(ok(R"({"cmd":"object","name":"7","child":[4]})")["activeInHierarchy"], false);
    // When the named object does not exist, a well-formed path is not an error for "object"; the
    // answer is the usual found false.
    EXPECT_EQ(ok(R"({"cmd":"object","name":"Nowhere","child":[0]})")["found"], false);

    // The level button itself is locked; its unlock offer is not. The screen reads the selected button's parent.
    EXPECT_EQ(ok(R"({"cmd":"click","name":"7","child":[3]})")["clicked"], "WatchVideoToUnlock");
    EXPECT_EQ(clicks->seen, std::vector<std::string>{"WatchVideoToUnlock"});
    const auto* selected = engine::EventSystem::currentSelectedGameObject();
    ASSERT_NE(selected, nullptr);
    // The selection must be the child that was clicked, with "7" as its parent, and not "7"
    // itself.
    ASSERT_NE(selected->transform().parent(), nullptr);
    EXPECT_EQ(selected->transform().parent()->gameObject().name(), "7");
}

TEST_F(DriverChildPathTest, ABadPathIsRefusedNamingTheIndexAndTheChildrenThereAre) {
    // The shape of the path is checked before the name: [null] and [-2] are refused even for
    // Nowhere. The indices are checked next, level by level, and the error names the object where
    // the path ended. The largest unsigned 64-bit number must be shown as it is, not as -1. For
    // click, the target must then be active, have a button and be interactable, each with its own
    // message. With a path, the named object need not be active, so Nowhere gives "no object"
    // instead of "no active object".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"cmd":"object","name":"7","child":3})", "object: child must be a list of child indices, got 3"},
        {R"({"cmd":"object","name":"7","child":{"at":3}})", "object: child must be a list of child indices"},
        {R"({"cmd":"object","name":"7","child":[-1]})", "object: child[0] must be an integer of 0 or more, got -1"},
        {R"({"cmd":"object","name":"7","child":[3,1.5]})", "object: child[1] must be an integer of 0 or more, got 1.5"},
        {R"({"cmd":"object","name":"7","child":["3"]})", "object: child[0] must be an integer of 0 or more, got \"3\""},
        {R"({"cmd":"object","name":"Nowhere","child":[null]})", "object: child[0] must be an integer of 0 or more"},
        {R"({"cmd":"object","name":"7","child":[5]})", "object: child[0] is 5, but \"7\" has 5 children"},
        {R"({"cmd":"object","name":"7","child":[18446744073709551615]})",
         "object: child[0] is 18446744073709551615, but \"7\" has 5 children"},
        {R"({"cmd":"object","name":"7","child":[3,1]})",
         "object: child[1] is 1, but \"WatchVideoToUnlock\" (child [3] of \"7\") has 1 child"},
        {R"({"cmd":"object","name":"7","child":[3,0,0]})",
         "object: child[2] is 0, but \"Label\" (child [3,0] of \"7\") has no children"},
        {R"({"cmd":"click","name":"7","child":[9]})", "click: child[0] is 9, but \"7\" has 5 children"},
        {R"({"cmd":"click","name":"7","child":"3"})", "click: child must be a list of child indices, got \"3\""},
        {R"({"cmd":"click","name":"Nowhere","child":[0]})", "click: no object named Nowhere"},
        {R"({"cmd":"click","name":"Nowhere","child":[-2]})", "click: child[0] must be an integer of 0 or more, got -2"},
        {R"({"cmd":"click","name":"7","child":[4]})", "click: \"watchVideoToPlay\" (child [4] of \"7\") is not active"},
        {R"({"cmd":"click","name":"7","child":[2]})", "click: \"Number\" (child [2] of \"7\") has no button"},
        {R"({"cmd":"click","name":"7","child":[0]})", "click: \"Passed\" (child [0] of \"7\") is not interactable"},
        {R"({"cmd":"click","name":"7","child":[]})", "click: \"7\" is not interactable"},
    };
    // refused also checks that the frame count stays the same, so the two checks after the loop
    // cover what it does not see: listeners and the selection.
    for (const auto& [line, error] : cases) refused(line, error);
    EXPECT_TRUE(clicks->seen.empty());
    EXPECT_EQ(engine::EventSystem::currentSelectedGameObject(), nullptr);
}

} // namespace
