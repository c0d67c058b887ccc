#include "menus/scene_switcher.h"

#include "engine/animator.h"
#include "engine/ui.h"
#include "menus/app_open_link.h"
#include "platform/loading/scene_loader.h"

#include <cmath>

namespace menus {

std::string roundedPercent(float fraction) {
    // nearbyint rounds in the default mode: to nearest, ties to even.
    return std::to_string(static_cast<long>(std::nearbyint(fraction * 100.0f))) + "%";
}

void SceneSwitcher::start() {
    engine().time().setTimeScale(1.0f);
    if (!loaderFill)
        engine().log().warning("SceneSwitcher on '" + gameObject().name() + "': no bar to fill; '" + sceneName +
                               "' loads as soon as the screen has waited");
    routine = startRoutine(IsAppOpen ? splashLoad() : plainLoad());
}

void SceneSwitcher::lateUpdate() {
    if (loaderText && loaderFill) loaderText->text = roundedPercent(loaderFill->fillAmount());
}

void SceneSwitcher::manageSpeed(float value) {
    if (!anim) return;
    if (!std::isfinite(value) || value <= 0.0f) {
        engine().log().warning("SceneSwitcher.manageSpeed: " + std::to_string(value) + " is no pace; ignored");
        return;
    }
    anim->setFloat("speedMultiplier", 1.0f / value);
}

float SceneSwitcher::fill() const {
    // A screen without a bar has nothing to wait for.
    return loaderFill ? loaderFill->fillAmount() : 1.0f;
}

engine::Routine SceneSwitcher::plainLoad() {
    co_await engine::seconds(kFirstWait);
    manageSpeed(kReadySpeed);
    co_await engine::until([this] { return fill() >= 1.0f; });
    loadScene();
}

engine::Routine SceneSwitcher::splashLoad() {
    co_await engine::seconds(kFirstWait);
    AppOpenAdAccess* ads = appOpenAdManager();
    if (ads && ads->IsAdAvailable()) {
        engine().log().debug("Already load");
        manageSpeed(kReadySpeed);
        co_await engine::until([this] { return fill() >= kGiveUpFill; });
    } else {
        engine().log().debug("Already not load");
        if (!ads) engine().log().debug("no app-open ad manager: the splash does not wait for an ad");
        manageSpeed(kNotReadySpeed);
        co_await engine::until([this] { return fill() >= kGiveUpFill; });
        // The manager may have come up while the bar ran; an ad that arrives from now on is not shown.
        if (AppOpenAdAccess* late = appOpenAdManager()) late->setIsFirstShow(true);
    }
    co_await engine::until([this] { return fill() >= 1.0f; });
    loadScene();
}

void SceneSwitcher::loadScene() {
    platform::loading::SceneLoader* carrier = loader.get();
    if (!carrier) {
        carrier = getComponent<platform::loading::SceneLoader>();
        if (!carrier) carrier = &gameObject().addComponent<platform::loading::SceneLoader>();
        loader = carrier;
    }
    // The bar has already shown the wait; the scene comes as soon as it is ready.
    if (!carrier->loadWithMinimum(sceneName, 0.0f))
        engine().log().error("SceneSwitcher on '" + gameObject().name() + "': '" + sceneName + "' did not start loading");
}

} // namespace menus
