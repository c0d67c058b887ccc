#pragma once
// The loading screen: when it first shows, its bar fills at a pace the screen chooses and, once full, the
// next scene loads behind it. On the splash (IsAppOpen) the pace gives a cold-start app-open ad time to load
// and show: a third of the bar's speed when the ad is there already, an eleventh when it is not, and an ad
// still missing when the bar passes 30 % is given up, so it cannot pop up over the menu later.
#include "engine/engine.h"
#include "engine/routine.h"

#include <string>

namespace engine {
class Animator;
class Image;
class Text;
} // namespace engine

namespace platform::loading {
class SceneLoader;
}

namespace menus {

// "NN%" of a 0-1 fraction, rounded to the nearest whole percent with halves to the even neighbour.
std::string roundedPercent(float fraction);

class SceneSwitcher : public engine::Component {
public:
    std::string sceneName = "MenuScene";
    engine::Ref<engine::Animator> anim; // its float "speedMultiplier" paces the bar's fill
    engine::Ref<engine::Image> loaderFill;
    engine::Ref<engine::Text> loaderText;
    bool IsAppOpen = false;
    engine::RoutineHandle routine;
    // What carries the background load; the loader on this object (added when there is none) when unset.
    engine::Ref<platform::loading::SceneLoader> loader;

    void start() override;
    void lateUpdate() override;

    // The bar runs at 1 / value of its authored speed; without an animator nothing changes.
    void manageSpeed(float value);

    // Pace divisors and the point at which a late app-open ad is given up.
    static constexpr float kReadySpeed = 3.0f;
    static constexpr float kNotReadySpeed = 11.0f;
    static constexpr float kGiveUpFill = 0.3f;
    static constexpr float kFirstWait = 1.0f;

private:
    engine::Routine plainLoad();
    engine::Routine splashLoad();
    float fill() const;
    void loadScene();
};

} // namespace menus
