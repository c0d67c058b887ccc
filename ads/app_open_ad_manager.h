#pragma once
// App-open ads: AppOpenAdLauncher starts the AdMob network (the only place the game does) and shows the
// held app-open ad at every return to the foreground; AppOpenAdManager loads, holds and shows it. The first
// ad loaded after launch shows at once unless the splash has given up on it (isFirstShow).
//
// The network's callbacks come on its worker thread; each is handed to the main thread before it changes a
// field, so the splash, which reads them every frame, never races a callback.
#include "engine/engine.h"
#include "menus/app_open_link.h"

#include <memory>
#include <string>

namespace platform::admob {
class AdMobSdk;
class FullScreenAd;
enum class AppState;
struct AdValue;
} // namespace platform::admob

namespace ads {

class AppOpenAdManager final : public menus::AppOpenAdAccess, public std::enable_shared_from_this<AppOpenAdManager> {
public:
    // The shared manager of this engine, made (and registered for the splash) on first use.
    static AppOpenAdManager& Instance();

    explicit AppOpenAdManager(engine::Engine& engine);

    // The app-open ad unit, placed from the build's settings. Empty: no ad is loaded (an error line says so).
    std::string ID_ANDROID;
    std::shared_ptr<platform::admob::FullScreenAd> ad; // the held ad, or none
    bool isShowingAd = false;
    bool isRequesting = false;

    // Discards the held ad and loads a new one.
    void LoadAOA();
    // Shows the held ad, or loads one when none is held.
    void ShowAdIfAvailable();

    bool IsAdAvailable() const override { return ad != nullptr; }
    bool isFirstShow() const override { return isFirstShow_; }
    void setIsFirstShow(bool value) override { isFirstShow_ = value; }

private:
    platform::admob::AdMobSdk& sdk();
    // Runs `f` on this manager on the main thread, if the engine still has it then.
    template <class F>
    void onMain(F f);
    void onLoaded(std::shared_ptr<platform::admob::FullScreenAd> loaded);
    void onPaid(const platform::admob::AdValue& value);

    engine::Engine& engine_;
    bool isFirstShow_ = false;
};

class AppOpenAdLauncher : public engine::Component {
public:
    // The first launcher; later ones remove their own object.
    static engine::Ref<AppOpenAdLauncher> instance();

    AppOpenAdManager* appOpenAdManager = nullptr;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // Starts the network; once it is ready, loads the first ad and follows the application's state.
    void LoadAppOpen();
    void OnAppStateChanged(platform::admob::AppState state);

private:
    int stateToken_ = 0;
};

} // namespace ads
