/*
 * Loads an app-open ad, shows the first one as soon as it arrives and later ones when the app
 * comes to the foreground. The launcher initialises the AdMob SDK, then asks the shared manager
 * for the first load and subscribes to app state changes. When an ad closes or fails to show, the
 * manager drops it and loads the next. SDK callbacks leave the fields alone and post their work to
 * the main thread, where the ad and its flags are changed.
 */
#include "ads/app_open_ad_manager.h"

#include "ads/ad_keys.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "rewards/adjust_custom_event.h"
#include "rewards/firebasecall.h"

#include <exception>

namespace ads {

namespace admob = platform::admob;

namespace {
struct Shared {
    // The owning reference. The manager must be held by a shared_ptr, or weak_from_this() in
    // onMain() would yield nothing and the posted work would be dropped.
    std::shared_ptr<AppOpenAdManager> manager;
};
struct Launchers {
    engine::Ref<AppOpenAdLauncher> first;
};
} // namespace

// ---- AppOpenAdManager ----

AppOpenAdManager& AppOpenAdManager::Instance() {
    engine::Engine& engine = engine::Engine::current();
    auto& shared = engine.statics<Shared>();
    if (!shared.manager) {
        shared.manager = std::make_shared<AppOpenAdManager>(engine);
        // Hands over a plain pointer that owns nothing; the manager's lifetime rests on the shared
        // slot above.
        menus::registerAppOpenAdManager(shared.manager.get());
    }
    return *shared.manager;
}

AppOpenAdManager::AppOpenAdManager(engine::Engine& engine) : engine_(engine) {}

admob::AdMobSdk& AppOpenAdManager::sdk() { return engine_.service<admob::AdMobSdk>(); }

template <class F>
void AppOpenAdManager::onMain(F f) {
    // The weak reference is locked only when the posted task runs, so work still queued after the
    // manager is gone does nothing, and a queued task does not keep it alive.
    engine_.post([weak = weak_from_this(), f = std::move(f)] {
        if (auto m = weak.lock()) f(*m);
    });
}

void AppOpenAdManager::LoadAOA() {
    if (ID_ANDROID.empty()) {
        engine_.log().error("AppOpenAdManager: the setting ads.appOpenAdUnitId is empty; no app-open ad is loaded");
        return;
    }
    // The old ad is given up before the request, so until the new one arrives there is nothing to
    // show.
    if (ad) {
        ad->destroy();
        ad.reset();
    }
    isRequesting = true;
    try {
        sdk().loadAppOpen(ID_ANDROID, admob::AdRequest{}, admob::Orientation::Current,
                          [this](std::shared_ptr<admob::FullScreenAd> loaded, std::optional<admob::AdError> error) {
                              onMain([loaded, error](AppOpenAdManager& m) {
                                  // Cleared on success and failure alike. A failed load is not
                                  // retried here; the next ShowAdIfAvailable() finds no ad and
                                  // starts another.
                                  m.isRequesting = false;
                                  if (loaded && !error) return m.onLoaded(loaded);
                                  m.engine_.log().info("Failed to load AOA id: " + maskedId(m.ID_ANDROID) +
                                                       ". Reason: " + (error ? error->message : "no ad"));
                              });
                          });
    } catch (const std::exception& e) {
        // A load that throws has to clear the flag here, since the posted callback that normally
        // does so cannot be counted on.
        isRequesting = false;
        engine_.log().warning(std::string("AppOpenAdManager.LoadAOA: the load did not start: ") + e.what());
    }
}

void AppOpenAdManager::onLoaded(std::shared_ptr<admob::FullScreenAd> loaded) {
    if (ad && ad != loaded) ad->destroy(); // two loads were in flight; the newer one is kept
    ad = std::move(loaded);
    // The flag turns true with the first ad delivered, not with the first attempt, so a failed
    // load leaves the next successful one to be shown at once. From then on a loaded ad waits for
    // a call to ShowAdIfAvailable().
    if (!isFirstShow_) ShowAdIfAvailable();
    isFirstShow_ = true;
}

void AppOpenAdManager::ShowAdIfAvailable() {
    // Keeps a return to the foreground from starting a second show, or replacing the ad, while one
    // is on screen.
    if (isShowingAd) return;
    if (!ad) {
        LoadAOA();
        return;
    }
    admob::FullScreenEvents events;
    events.opened = [this] { onMain([](AppOpenAdManager& m) { m.isShowingAd = true; }); };
    events.closed = [this] {
        onMain([](AppOpenAdManager& m) {
            m.isShowingAd = false;
            // The stored ad has been used, and LoadAOA() destroys it before asking for its
            // successor. The showing flag is cleared first.
            m.LoadAOA();
        });
    };
    events.failedToShow = [this](const admob::AdError& error) {
        onMain([error](AppOpenAdManager& m) {
            m.engine_.log().error("App-open ad failed to show: " + error.message);
            m.LoadAOA();
        });
    };
    events.impression = [this] { onMain([](AppOpenAdManager& m) { m.engine_.log().debug("App-open ad impression"); }); };
    events.clicked = [this] { onMain([](AppOpenAdManager& m) { m.engine_.log().debug("App-open ad clicked"); }); };
    events.paid = [this](const admob::AdValue& value) { onMain([value](AppOpenAdManager& m) { m.onPaid(value); }); };
    // The events are attached before show(), so none raised by the show is missed.
    ad->setEvents(std::move(events));
    if (ad->canShowAd()) ad->show();
}

void AppOpenAdManager::onPaid(const admob::AdValue& value) {
    engine_.log().debug("App-open ad paid " + std::to_string(value.value) + " " + value.currencyCode);
    auto sink = rewards::firebasecall::Instance();
    // Firebase gets the event only once its initialisation is done; the Adjust report below does
    // not depend on that.
    if (sink && sink->firebaseInitialized)
        engine_.service<platform::FirebaseAnalytics>().logEvent(
            "ad_impression", {{"ad_platform", std::string("admob")},
                              {"ad_source", std::string("admob")},
                              {"ad_unit_name", ID_ANDROID},
                              {"ad_format", std::string("Admob_AppOpen")},
                              {"value", static_cast<double>(value.value) / 1'000'000.0},
                              {"currency", std::string("USD")}});
    if (auto adjust = rewards::AdjustCustomEvent::Instance()) adjust->SendAdmobRevEvent(value.value);
}

// ---- AppOpenAdLauncher ----

engine::Ref<AppOpenAdLauncher> AppOpenAdLauncher::instance() {
    return engine::Engine::current().statics<Launchers>().first;
}

void AppOpenAdLauncher::awake() {
    auto& launchers = engine().statics<Launchers>();
    // The first launcher stays. A later one removes its whole game object and returns before it
    // touches the slot or gets a manager.
    if (launchers.first && launchers.first.get() != this) {
        engine().destroy(gameObject());
        return;
    }
    launchers.first = this;
    engine().scenes().dontDestroyOnLoad(gameObject());
    appOpenAdManager = &AppOpenAdManager::Instance();
}

void AppOpenAdLauncher::start() {
    if (instance().get() == this) LoadAppOpen();
}

void AppOpenAdLauncher::onDestroy() {
    // A token of 0 means no listener was registered, as when the launcher goes before
    // initialisation has finished.
    if (stateToken_) engine().service<admob::AdMobSdk>().removeAppStateListener(stateToken_);
    stateToken_ = 0;
}

void AppOpenAdLauncher::LoadAppOpen() {
    engine::Engine& e = engine();
    // The callbacks hold this reference and not the bare pointer, and ask it again when they run,
    // because the launcher may be destroyed while initialisation is under way.
    engine::Ref<AppOpenAdLauncher> self(this);
    e.service<admob::AdMobSdk>().initialize([&e, self](const admob::InitializationStatus&) {
        e.post([&e, self] {
            AppOpenAdLauncher* launcher = self.get();
            if (!launcher || !launcher->appOpenAdManager) return;
            launcher->appOpenAdManager->LoadAOA();
            // Calling LoadAppOpen() again loads another ad but keeps the one listener; a second
            // would handle each state change twice and overwrite the token needed to remove the
            // first.
            if (launcher->stateToken_) return;
            launcher->stateToken_ = e.service<admob::AdMobSdk>().onAppStateChanged([&e, self](admob::AppState state) {
                e.post([self, state] {
                    if (AppOpenAdLauncher* l = self.get()) l->OnAppStateChanged(state);
                });
            });
        });
    });
}

void AppOpenAdLauncher::OnAppStateChanged(admob::AppState state) {
    // Only coming to the foreground matters; the manager then shows the ad it holds or, having
    // none, starts a load.
    if (state == admob::AppState::Foreground && appOpenAdManager) appOpenAdManager->ShowAdIfAvailable();
}

} // namespace ads
