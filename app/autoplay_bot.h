#pragma once
// The autoplay bot: plays the gameplay scene with what a player has and nothing else.
//
// Input: the two movement axes ("Horizontal", "Vertical", camera-relative as the animal reads them), the
// virtual buttons of the on-screen controls (pressed by clicking the control on screen), and clicks on
// buttons that are on screen, through the same path as the driver's click. It reads only what a player
// reads off the screen: the animal and whatever has a renderer in the main camera's view, the on-screen
// markers (an enemy's marker button "ButtonSetTarget"), the minimap's markers and route line, the HUD's
// bars and texts. It calls no game operation and writes nothing to the profile.
//
// How it hunts: it asks for targets with the target button ("DynamicPlayer") while something is ahead of
// it, and taps the nearest marker that appears; the pounce does the rest. Markers only appear for what is
// in the animal's view and on screen, and the camera does not turn by itself, so it walks round to the
// camera's side of a target first and faces it from there. With nothing to mark it follows the route line,
// then the markers, then what it has seen, then explores; it bites what it reaches and cannot mark (props,
// towers), takes the context buttons (eat, drink, lie down) when they appear, and jumps and sidesteps when
// it walks into something.
#include "engine/math.h"
#include "engine/object.h"
#include "engine/random.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class Camera;
class Engine;
class GameObject;
class Renderer;
} // namespace engine

namespace platform::props {
class MinimapMarker;
class ScreenMarker;
} // namespace platform::props

namespace app {

// The objects of the loaded scenes by name, for reading and clicking what is on screen.
class Screen {
public:
    explicit Screen(engine::Engine& engine) : engine_(engine) {}

    // Indexes the objects of the loaded scenes (inactive ones too); call after a scene change.
    void rescan();
    // Every object of that name, as indexed.
    const std::vector<engine::Ref<engine::GameObject>>& all(std::string_view name) const;
    // The first object of that name that is active in the hierarchy, or null.
    engine::GameObject* shown(std::string_view name) const;
    // Its text, or empty.
    std::string text(std::string_view name) const;
    // Clicks the first object of that name that is shown and has an interactable button; false when none.
    bool click(std::string_view name) const;
    // The same below `under` (or `under` itself): a name that several panels share, found in one of them.
    engine::GameObject* shownIn(const engine::GameObject& under, std::string_view name) const;
    bool clickIn(const engine::GameObject& under, std::string_view name) const;
    // A touch on `o`: its first button, when the button takes touches now (the driver's click path).
    static bool click(engine::GameObject& o);
    static bool clickable(const engine::GameObject& o);

    engine::Engine& engine() const { return engine_; }

private:
    engine::Engine& engine_;
    std::map<std::string, std::vector<engine::Ref<engine::GameObject>>, std::less<>> byName_;
};

// The movement axes (horizontal, vertical; unit length) that send an animal reading them in the frame of
// a camera looking along `cameraForward` from `from` toward `to`; zero when it is there.
engine::Vec2 axesToward(const engine::Vec3& from, const engine::Vec3& to, const engine::Vec3& cameraForward);

class Bot {
public:
    // `verbose`: each change of activity goes to the debug log.
    Bot(engine::Engine& engine, Screen& screen, std::uint64_t seed, bool verbose = false);

    // A gameplay scene arrived (Screen::rescan() ran): forget the last level.
    void sceneStarted();
    // This frame's input, decided before the frame runs.
    void beforeFrame();
    // Lets go of the controls for a frame in which the player cannot play (an ad covers the game).
    void waitOut(std::string why);
    // What the bot is about, for a stuck level's reason.
    std::string doing() const;

    // Frames between two decisions; input holds in between.
    static constexpr int kThinkFrames = 3;

private:
    struct Memory {
        engine::Ref<engine::GameObject> object;
        engine::Ref<engine::Renderer> renderer;
        engine::Vec3 at{0.0f};
        float halfWidth = 0.5f; // of what is seen, across
        double seenAt = -1e9;
        double ignoreUntil = -1e9;
        int asks = 0;  // target-button presses near it that showed no marker
        int bites = 0; // bites on it since its look last changed
        const void* look = nullptr;
        std::string kind; // the mesh it shows
    };

    void think();
    double now() const;
    bool dismissPanels();
    bool inAttack() const;
    bool takeContextButton();
    bool tapMarker();
    bool unmarkable(const Memory& thing) const;
    void look();
    void refreshThings();
    // The thing to go for, or null.
    Memory* pickThing(float within);
    bool followGuides();
    // Steers to `point` unless it is within `arrived`, when it is marked reached and false is returned.
    bool goToGuide(const engine::Vec3& point, const char* what, float arrived);
    bool reached(const engine::Vec3& point) const;
    void engage(Memory& thing);
    void explore();
    // Input toward `goal` at `strength` (0-1) of the gait's speed.
    void steer(const engine::Vec3& goal, float strength = 1.0f);
    void stop();
    void press(std::string_view control, std::string_view virtualButton);
    void keepRunning();
    bool unstick();
    engine::Vec3 cameraForward() const; // flat, unit

    engine::Engine& engine_;
    Screen& screen_;
    engine::Random random_;
    bool verbose_;
    std::string doing_ = "starting";
    long frames_ = 0;

    engine::Ref<engine::GameObject> player_;
    engine::Camera* camera_ = nullptr; // this decision's main camera
    engine::Vec3 at_{0.0f};
    engine::Vec2 input_{0.0f};
    std::vector<engine::Ref<engine::Renderer>> things_;
    std::vector<engine::Ref<engine::GameObject>> arrows_;
    // Markers on active objects, as of the last look round (a marker shows or hides on its own in between).
    std::vector<engine::Ref<platform::props::ScreenMarker>> screenMarkers_;
    std::vector<engine::Ref<platform::props::MinimapMarker>> mapMarkers_;
    double thingsAt_ = -1e9;
    // By creation number, so that a choice between things equally near is the same on every run (an
    // address would make it the heap's).
    std::map<std::uint64_t, Memory> memory_;
    std::map<std::string, int> failedKinds_; // looks of things that showed no marker, and how many
    std::set<std::string> markedKinds_;      // looks of things that did
    std::vector<std::pair<engine::Vec3, double>> reached_; // guide points reached, until when to skip them

    // Movement watch: where the animal was while it was told to move.
    engine::Vec3 watchFrom_{0.0f};
    double watchSince_ = 0;
    double sidestepUntil_ = -1e9;
    engine::Vec3 sidestep_{0.0f};
    double speed_ = 0;
    engine::Vec3 lastAt_{0.0f};
    double lastAt_time_ = 0;

    double holdUntil_ = -1e9;      // standing still for an action
    double nextAsk_ = 0;           // target button
    double nextRunPress_ = 0;
    double nextBite_ = 0;
    double nextContext_ = 0;
    engine::Vec3 exploreGoal_{0.0f};
    double exploreUntil_ = -1e9;
    engine::Vec3 home_{0.0f};
    bool started_ = false;         // the statement was closed
};

} // namespace app
