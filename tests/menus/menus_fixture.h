#pragma once
// An engine with the menus' operations, a build of a splash (made by the test) and a stand-in menu scene,
// and an app-open ad manager that behaves as the ad side will: the first ad loaded is shown at once unless
// the splash has given it up, and from then on the automatic show is used up.
#include "engine/animator.h"
#include "engine/application.h"
#include "engine/ui.h"
#include "engine_fixture.h"
#include "menus/app_open_link.h"
#include "menus/operations.h"
#include "menus/scene_switcher.h"
#include "platform/loading/operations.h"
#include "rewards/operations.h"

#include <functional>
#include <string>

namespace testing_support {

struct FakeAppOpenAds : menus::AppOpenAdAccess {
    bool held = false;
    bool firstShow = false;
    int shown = 0;

    bool IsAdAvailable() const override { return held; }
    bool isFirstShow() const override { return firstShow; }
    void setIsFirstShow(bool v) override { firstShow = v; }
    void adLoaded() {
        held = true;
        if (!firstShow) {
            ++shown;
            held = false;
        }
        firstShow = true;
    }
};

class MenusTest : public EngineTest {
protected:
    MenusTest() {
        rewards::registerOperations(engine().operations());
        menus::registerOperations(engine().operations());
        platform::loading::registerOperations(engine().operations());
    }

    // Build index 0 made by `splash`, 1 "MenuScene".
    void bootWith(std::function<void(engine::Scene&)> splash) {
        engine().scenes().addToBuild("Splash", std::move(splash));
        engine().scenes().addToBuild("MenuScene", [](engine::Scene& s) { s.createObject("MainMenu"); });
        engine().scenes().loadScene(0);
        stepFrames(1);
    }

    std::string scene() { return engine().scenes().activeScene().name(); }

    // Real time until the active scene is `name` (at most `limit` seconds); -1 when it never came.
    double secondsUntilScene(const std::string& name, double limit = 30.0) {
        const double start = engine().time().realtimeSinceStartup();
        while (scene() != name) {
            if (engine().time().realtimeSinceStartup() - start > limit) return -1.0;
            stepFrames(1);
        }
        return engine().time().realtimeSinceStartup() - start;
    }

    void registerAds(FakeAppOpenAds& ads) { menus::registerAppOpenAdManager(&ads); }

public:
    // A loading screen as the content builds it: a bar that fills in 1 s at full speed and stands still until
    // the screen sets its pace.
    static menus::SceneSwitcher& loadingScreen(engine::Scene& scene, bool appOpen, const std::string& next) {
        auto& screen = scene.createObject("Loading");
        screen.setActive(false);
        auto& bar = scene.createObject("loaderFill", &screen.transform());
        auto& fill = bar.addComponent<engine::Image>();
        fill.setFillAmount(0.0f);
        auto& anim = bar.addComponent<engine::Animator>();
        anim.setFloat("speedMultiplier", 0.0f);
        bar.addComponent<engine::FillClip>().target = fill;
        auto& label = scene.createObject("loaderText", &screen.transform()).addComponent<engine::Text>();
        auto& s = screen.addComponent<menus::SceneSwitcher>();
        s.sceneName = next;
        s.anim = anim;
        s.loaderFill = fill;
        s.loaderText = label;
        s.IsAppOpen = appOpen;
        screen.setActive(true);
        return s;
    }

protected:
    engine::Application& app() { return engine().service<engine::Application>(); }
};

} // namespace testing_support
