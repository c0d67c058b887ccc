#pragma once
// The way from the menu scene to a level, by clicks as a player finds it: the main menu's play button, the
// mode panel, the level set, the level's button, then play on animal selection. Panels that stand in the
// way (the privacy question, the daily reward, the rating) are answered or closed first.
//
// A locked level (or free mode before it opens) is taken the way a player takes it: through its video
// offer. When no video comes within the wait the way ends as locked, with the reason, instead of hanging.
//
// The pilot looks at what the screen shows each time it is asked and makes at most one click, so it finds
// its way from wherever the menus stand (the menu canvas, level selection after a won level, animal
// selection) and the caller owns the frames and the overall time limit.
#include <cstdint>
#include <string>

namespace engine {
class Engine;
class GameObject;
} // namespace engine

namespace app {

class Screen;

class MenuPilot {
public:
    enum class Status { Going, Locked };

    // `videoWait`: simulated seconds a video asked for may take before the way ends as locked.
    MenuPilot(engine::Engine& engine, Screen& screen, double videoWait);
    ~MenuPilot();
    MenuPilot(const MenuPilot&) = delete;
    MenuPilot& operator=(const MenuPilot&) = delete;

    // Starts the way to `level` (1-40), or to free mode when `level` is 0.
    void begin(int level);
    // One look at the screen at simulated time `now` and at most one click toward the goal.
    Status step(double now);
    // Why the way ended as locked, or else what the pilot did last (for a way that ran out of time).
    const std::string& reason() const { return reason_; }
    const std::string& doing() const { return doing_; }

private:
    Status look(double now);
    Status stepOnMenu(engine::GameObject& canvas);
    Status stepOnLevels(engine::GameObject& canvas, double now);
    Status stepOnAnimals(engine::GameObject& canvas);
    // Takes the video offer `button` of a locked choice, then waits for the grant; Locked once it is late.
    Status askForVideo(engine::GameObject* button, const std::string& what, double now);
    bool click(engine::GameObject& under, const std::string& name, const std::string& what);
    bool close(engine::GameObject& panel, const std::string& what);
    std::string goal() const;

    engine::Engine& engine_;
    Screen& screen_;
    double videoWait_;
    int level_ = 0;
    bool menuGateRefused_ = false; // the main menu's free-mode button said no: try the level screen's
    double videoAskedAt_ = -1;     // below 0: no video asked for on this way
    std::uint64_t listener_ = 0;
    long loads_ = 0;     // scenes loaded so far
    long loadsSeen_ = -1; // as of the screen's last index
    double settledAt_ = 0;
    std::string doing_;
    std::string reason_;
};

} // namespace app
