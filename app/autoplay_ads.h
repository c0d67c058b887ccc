#pragma once
// What a player does about a full-screen ad: waits while it covers the game (or the overlay that comes before
// it), and presses its close button once its countdown is over if it is still there. Headless, ads end by
// their setting; in the window they stay until closed.
namespace engine {
class Engine;
}

namespace app {

class AdViewer {
public:
    explicit AdViewer(engine::Engine& engine) : engine_(engine) {}

    // Whether an ad stands in front of the game now; closes those whose countdown has run out.
    bool inTheWay();
    int closed() const { return closed_; }

private:
    engine::Engine& engine_;
    int closed_ = 0;
};

} // namespace app
