/*
 * Checks the tutorial overlays of a level and the letter-by-letter text of the first-game panel.
 * Each test stores a mode, a level and a seen flag first, then builds the component on an inactive
 * object and enables it, because that is when the component reads those values. The buttons are
 * called by registered name, as an overlay is closed through its click method. Typing is timed
 * with small fixed frames, so that each letter and each tick can be checked at its due moment.
 */
#include "level_manager_fixture.h"

#include "engine/audio.h"
#include "level/tutorials.h"

#include <string>
#include <vector>

using namespace engine;
using profile::PrefsManager;

namespace {

// Level shows in level 1, Level1 in level 2, and LevelWise in the level stored in its own
// CurrentLevel field.
enum class Kind { Level, Level1, LevelWise };

class TutorialsTest : public testing_support::LevelSceneTest {
protected:
    // A tutorial component with its overlay (first child) and two pages, plus what it hides and moves.
    Component& tutorial(Kind kind, int wiseLevel = 5) {
        auto& o = object("tutorial", nullptr, false);
        overlay = &object("overlay", &o, false);
        // The pages start inactive, so the component has to switch on each page as well as the
        // overlay.
        for (const char* page : {"page1", "arrow"}) object(page, overlay, false);
        hidden = &object("joystick");
        camera = &object("Camera");
        auto& spot = object("spot");
        spot.transform().setPosition({3, 4, 5});
        spot.transform().setEulerAngles({0, 45, 0});
        Component* c = nullptr;
        // A generic lambda, because the two components that use it have the same field names but
        // are separate types. TutorialLevel is not given these fields.
        auto fill = [&](auto& t) {
            t.Camera = *camera;
            t.position = spot;
            t.ObjectDiable = {*hidden};
        };
        switch (kind) {
        case Kind::Level: c = &o.addComponent<level::TutorialLevel>(); break;
        case Kind::Level1: {
            auto& t = o.addComponent<level::TutorialLevel1>();
            fill(t);
            c = &t;
            break;
        }
        case Kind::LevelWise: {
            auto& w = o.addComponent<level::TutorialLevelWise>();
            w.CurrentLevel = wiseLevel;
            fill(w);
            c = &w;
            break;
        }
        }
        o.setActive(true);
        stepFrames(1);
        return *c;
    }

    // One page left off is enough for false, so a half-opened overlay does not count as shown.
    bool overlayShown() const {
        if (!overlay->activeInHierarchy()) return false;
        for (auto* page : overlay->transform().children())
            if (!page->gameObject().activeSelf()) return false;
        return true;
    }

    GameObject* overlay = nullptr;
    GameObject* hidden = nullptr;
    GameObject* camera = nullptr;
};

TEST_F(TutorialsTest, AnOverlayShowsOnlyInItsLevelOutsideFreeModeUntilTheTutorialIsSeen) {
    struct Case {
        Kind kind;
        const char* mode;
        int level;
        int seen;
        bool shows;
    };
    const Case cases[] = {
        {Kind::Level, "challange", 1, 0, true},   {Kind::Level, "free", 1, 0, false},
        {Kind::Level, "challange", 1, 1, false},  {Kind::Level, "challange", 2, 0, false},
        {Kind::Level1, "challange", 2, 0, true},  {Kind::Level1, "free", 2, 0, false},
        {Kind::Level1, "challange", 2, 1, false}, {Kind::Level1, "challange", 1, 0, false},
        {Kind::LevelWise, "challange", 5, 0, true}, {Kind::LevelWise, "challange", 4, 0, false},
        {Kind::LevelWise, "free", 5, 0, false},   {Kind::LevelWise, "challange", 5, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " level " + std::to_string(c.level) + " seen " + std::to_string(c.seen) +
                     " kind " + std::to_string(static_cast<int>(c.kind)));
        // A new game for each case, so that no overlay or moved camera is left from the one
        // before.
        restartGame();
        setLevel(c.mode, c.level);
        PrefsManager::SetTutorial(c.seen);
        tutorial(c.kind);
        EXPECT_EQ(overlayShown(), c.shows);
        // This kind was given no camera or objects to hide, so there is nothing more to check for
        // it.
        if (c.kind == Kind::Level) continue;
        // While it shows, the hidden controls are off and the camera stands at the tutorial's spot.
        EXPECT_EQ(hidden->activeSelf(), !c.shows);
        // Works both ways: when the overlay stays closed the camera must not be at the spot.
        EXPECT_EQ(glm::distance(camera->transform().position(), Vec3(3, 4, 5)) < 1e-5f, c.shows);
    }
}

TEST_F(TutorialsTest, ClosingAnOverlaySetsTheSeenFlagOnlyFromTheFirstTutorialInLevelThree) {
    setLevel("challange", 1);
    tutorial(Kind::Level);
    ASSERT_TRUE(overlayShown());
    engine().operations().call(engine(), "TutorialLevel.ButtonClicked", {});
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(PrefsManager::GetTutorial(), 0) << "level 1 keeps the tutorials coming";

    restartGame();
    setLevel("challange", 2);
    tutorial(Kind::Level1);
    engine().operations().call(engine(), "TutorialLevel1.ButtonClicked", {});
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(hidden->activeSelf()) << "the level-2 tutorial leaves its objects hidden";
    EXPECT_EQ(PrefsManager::GetTutorial(), 0);

    restartGame();
    setLevel("challange", 5);
    tutorial(Kind::LevelWise);
    engine().operations().call(engine(), "TutorialLevelWise.ButtonClicked", {});
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_TRUE(hidden->activeSelf()) << "a level's own tutorial gives its objects back";
    EXPECT_EQ(PrefsManager::GetTutorial(), 0);

    // In level 3 the overlay is not shown, yet the click method still stores the seen flag. Later
    // tutorials stay closed because of that stored value.
    restartGame();
    setLevel("challange", 3);
    tutorial(Kind::Level);
    EXPECT_FALSE(overlayShown());
    engine().operations().call(engine(), "TutorialLevel.ButtonClicked", {});
    EXPECT_EQ(PrefsManager::GetTutorial(), 1);
    // The flag is kept in the stored preferences, so it outlives the restart and closes the
    // overlay even in level 1.
    restartGame();
    setLevel("challange", 1);
    tutorial(Kind::Level);
    EXPECT_FALSE(overlayShown()) << "seen for good";
}

class FirstTimeGameTest : public testing_support::LevelSceneTest {
protected:
    // One letter's wait of 0.05 s is five of these frames, and the opening second is a hundred.
    static constexpr double kDt = 0.01;

    // The text on the label when typing starts is the text that gets typed, so it is set before
    // the panel is enabled.
    level::FirstTimeGame& panel(const std::string& typed) {
        auto& o = object("FirstTimeGame", nullptr, false);
        o.addComponent<Image>();
        object("glow", &o);
        tick = &o.addComponent<AudioSource>();
        shown = &text("objectiveText");
        shown->text = typed;
        auto& f = o.addComponent<level::FirstTimeGame>();
        f.objectiveText = *shown;
        f.ticksound = makeClip("tick", 0.05f);
        f.ChildObject = object("ChildObject");
        o.setActive(true);
        return f;
    }

    AudioSource* tick = nullptr;
    Text* shown = nullptr;
};

TEST_F(FirstTimeGameTest, EnablingThePanelHidesItsImageAndChildren) {
    auto& f = panel("Welcome");
    EXPECT_FALSE(f.getComponent<Image>()->enabled());
    EXPECT_FALSE(f.transform().child(0).gameObject().activeSelf());
    EXPECT_FALSE(f.ChildObject->activeSelf());
}

TEST_F(FirstTimeGameTest, TypingWaitsASecondThenShowsOneWholeLetterEveryTwentiethOnTheRealClock) {
    const std::string text = "Héllo 🐯 → go"; // two-, four- and three-byte letters
    const std::vector<std::string> letters = {"H", "é", "l", "l", "o", " ", "🐯", " ", "→", " ", "g", "o"};
    PrefsManager::SetFirstTimeGame(0);
    panel(text);
    // With the scaled clock stopped, letters can appear only if the waits use real time.
    engine().time().setTimeScale(0.0f);
    engine().operations().call(engine(), "FirstTimeGame.StartText", {});
    EXPECT_EQ(shown->text, "");
    stepSeconds(0.99, kDt);
    EXPECT_EQ(shown->text, "");
    std::string expected;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // The first letter completes the opening second, 0.99 + 0.01. The others follow at 0.05 s,
        // so the twelfth appears at 1.55 s.
        stepSeconds(i == 0 ? 0.01 : 0.05, kDt);
        expected += letters[i];
        ASSERT_EQ(shown->text, expected) << "after letter " << i;
        // A letter's tick sounds at the end of its wait, in the frame that shows the next one.
        // There are no ticks at the first letter, and the twelfth comes only after the last wait.
        EXPECT_EQ(tick->starts(), static_cast<int>(i)) << "the tick follows each letter's wait";
    }
    stepSeconds(1.0, kDt);
    EXPECT_EQ(shown->text, text);
    EXPECT_EQ(tick->starts(), static_cast<int>(letters.size()));
}

TEST_F(FirstTimeGameTest, NothingIsTypedAfterAFinishedFirstGameOrWithoutTheAnimation) {
    PrefsManager::SetFirstTimeGame(1);
    auto& f = panel("Welcome back");
    f.StartText();
    stepSeconds(3.0, kDt);
    EXPECT_EQ(shown->text, "Welcome back");
    EXPECT_EQ(tick->starts(), 0);

    // Now the stored flag would allow typing, so the switched-off animation alone keeps the text
    // whole.
    PrefsManager::SetFirstTimeGame(0);
    f.isTextAnimation = false;
    f.StartText();
    stepSeconds(3.0, kDt);
    EXPECT_EQ(shown->text, "Welcome back");
}

TEST_F(FirstTimeGameTest, AnEmptyTextEndsAfterTheFirstSecondAndAStartOverTypesTheNewText) {
    PrefsManager::SetFirstTimeGame(0);
    auto& f = panel("");
    f.StartText();
    stepSeconds(3.0, kDt);
    EXPECT_EQ(shown->text, "");
    EXPECT_EQ(tick->starts(), 0);

    // A second start while typing starts over with the text shown then, not with both.
    shown->text = "abcdef";
    f.StartText();
    // Letters are due at 1.00 and 1.05 s and the third at 1.10 s, so exactly two are showing.
    stepSeconds(1.08, kDt);
    EXPECT_EQ(shown->text, "ab");
    // The label now reads xyab, and the new run must take that as its text. If the old run went on
    // as well, its remaining c to f would be mixed in.
    shown->text = "xy" + shown->text; // what is on the panel when it is started again
    f.StartText();
    stepSeconds(2.0, kDt);
    EXPECT_EQ(shown->text, "xyab");
}

} // namespace
