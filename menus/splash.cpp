/*
 * Brings the application from its splash to the menu scene. SplashManager waits, then loads the
 * menu itself and reports progress as text. SceneSwitch_GF leaves the load to a scene loader, with
 * a minimum time chosen by whether an app-open ad is available. It shares startServices with
 * Initialize, which adds only a frame rate.
 */
#include "menus/splash.h"

#include "engine/application.h"
#include "engine/ui.h"
#include "menus/app_open_link.h"
#include "menus/scene_switcher.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/loading/scene_loader.h"
#include "profile/prefs_manager.h"

#include <cstdio>
#include <string>

namespace menus {

namespace {
constexpr const char* kMenuScene = "MenuScene";
// SplashManager loads the menu by this index and SceneSwitch_GF by the name above, so both must
// keep pointing at the same scene when the build order changes.
constexpr int kMenuBuildIndex = 1;
constexpr float kActivateAt = 0.9f;

// %g drops trailing zeros and float noise, so 0.9f is logged as 0.9; its six significant digits
// fit the buffer easily.
std::string plainNumber(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
} // namespace

void startServices(engine::Engine& engine) {
    engine.service<platform::GameAnalytics>().initialize();
    engine.service<engine::Application>().setSleepTimeout(engine::Application::kNeverSleep);
    profile::PrefsManager::SetComeFromSplash(1);
}

// --- SplashManager -------------------------------------------------------------------------------------------

void SplashManager::start() {
    // The wipe comes before the hold, so the splash flag that hold() writes afterwards survives
    // it.
    if (deletePrefs) engine().prefs().deleteAll();
    startRoutine(hold());
}

engine::Routine SplashManager::hold() {
    co_await engine::seconds(kSplashSeconds);
    profile::PrefsManager::SetComeFromSplash(1);
    LoadButton();
}

// The first call wins: if this runs during the hold, the call hold() makes later only logs.
void SplashManager::LoadButton() {
    if (loading_) {
        engine().log().debug("SplashManager: the menu is already loading");
        return;
    }
    loading_ = true;
    startRoutine(load());
}

engine::Routine SplashManager::load() {
    co_await engine::nextFrame();
    std::shared_ptr<engine::AsyncOperation> op;
    try {
        op = engine().scenes().loadSceneAsync(kMenuBuildIndex);
    } catch (const std::invalid_argument& e) {
        engine().log().error(std::string("SplashManager: ") + e.what());
        // Released so that a later LoadButton call can try again after a failed start.
        loading_ = false;
        co_return;
    }
    op->allowSceneActivation = false;
    engine().log().debug("Pro :" + plainNumber(op->progress()));
    while (!op->isDone()) {
        if (m_Text) m_Text->text = "Loading " + roundedPercent(op->progress());
        // The label is set first, so the frame that reads 0.9 shows "Loading 90%" and then lets
        // the scene activate. The loop goes on until the operation is done.
        if (op->progress() >= kActivateAt) op->allowSceneActivation = true;
        co_await engine::nextFrame();
    }
}

// --- SceneSwitch_GF ------------------------------------------------------------------------------------------

void SceneSwitch_GF::awake() {
    startRoutine(handOver());
    startServices(engine());
}

engine::Routine SceneSwitch_GF::handOver() {
    co_await engine::seconds(kFirstWait);
    // Without a loader the routine ends here and no load is started.
    if (!loader) {
        engine().log().error("SceneSwitch_GF on '" + gameObject().name() + "': no scene loader to load " + kMenuScene);
        co_return;
    }
    AppOpenAdAccess* ads = appOpenAdManager();
    if (ads && ads->IsAdAvailable()) {
        engine().log().debug("Already load");
        loader->loadWithMinimum(kMenuScene, kReadyMinimum);
        co_await engine::seconds(kReadyHold);
    } else {
        engine().log().debug("Already not load");
        if (!ads) engine().log().debug("no app-open ad manager: the splash does not wait for an ad");
        loader->loadWithMinimum(kMenuScene, kNotReadyMinimum);
        co_await engine::seconds(kNotReadyHold);
        // Looked up again because a manager may have appeared during the hold, even if there was
        // none before it.
        if (AppOpenAdAccess* late = appOpenAdManager()) late->setIsFirstShow(true);
    }
}

void SceneSwitch_GF::Fastload() {
    // Changes only the loader's minimum time; it does not start a load.
    if (loader) loader->setMinimumTime(kFastMinimum);
}

// --- Initialize ----------------------------------------------------------------------------------------------

void Initialize::awake() {
    startServices(engine());
    engine().service<engine::Application>().setTargetFrameRate(kFrameRate);
}

} // namespace menus
