#pragma once
// The app-open ad manager as the splash sees it. The splash gives a cold-start ad a chance to show and gives
// it up when it comes too late; the manager itself belongs to the ad side, which registers it here when it
// is made. While none is registered the splash takes its "not ready" path and the menu loads regardless.
namespace menus {

class AppOpenAdAccess {
public:
    // An ad is held and can be shown.
    virtual bool IsAdAvailable() const = 0;
    // The one automatic show after the first load is used up or was given up.
    virtual bool isFirstShow() const = 0;
    virtual void setIsFirstShow(bool value) = 0;
    virtual ~AppOpenAdAccess() = default;
};

// The manager registered for the engine of this thread, or null. The pointer must stay valid until it is
// unregistered (null) or the engine ends.
AppOpenAdAccess* appOpenAdManager();
void registerAppOpenAdManager(AppOpenAdAccess* manager);

} // namespace menus
