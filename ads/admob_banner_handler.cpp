/*
 * Carries one AdMob banner view through request, load, show, hide and removal. start() turns the
 * configured size and position into SDK values and makes the first request; RequestBanner() then
 * replaces the view and subscribes to its events. Their answers are posted to the main thread,
 * where onLoaded and onLoadFailed set isLoaded, the flag behind isBannerAvailable(). Each posted
 * step looks the handler up again through its Ref, because the component may be gone by the time
 * the step runs.
 */
#include "ads/admob_banner_handler.h"

#include "rewards/adjust_custom_event.h"
#include "rewards/analytics.h"

#include <exception>

namespace ads {

using platform::admob::AdMobSdk;

// A value outside the listed sizes, such as a bad number from scene data, leaves the switch and
// becomes the plain banner. Adaptive is the one size that depends on the device: full width in the
// current orientation.
platform::admob::AdSize toAdSize(BannerSize size) {
    using platform::admob::AdSize;
    switch (size) {
    case BannerSize::Banner: return AdSize::banner();
    case BannerSize::SmartBanner: return AdSize::smartBanner();
    case BannerSize::MediumRectangle: return AdSize::mediumRectangle();
    case BannerSize::IABBanner: return AdSize::iabBanner();
    case BannerSize::Leaderboard: return AdSize::leaderboard();
    case BannerSize::Adaptive:
        return AdSize::anchoredAdaptive(platform::admob::Orientation::Current, AdSize::kFullWidth);
    }
    return AdSize::banner();
}

// A value outside the listed positions falls back to Bottom, the same as the field's default.
platform::admob::AdPosition toAdPosition(BannerPosition position) {
    using P = platform::admob::AdPosition;
    switch (position) {
    case BannerPosition::Bottom: return P::Bottom;
    case BannerPosition::Top: return P::Top;
    case BannerPosition::TopLeft: return P::TopLeft;
    case BannerPosition::TopRight: return P::TopRight;
    case BannerPosition::BottomLeft: return P::BottomLeft;
    case BannerPosition::BottomRight: return P::BottomRight;
    case BannerPosition::Center: return P::Center;
    }
    return P::Bottom;
}

void AdMob_BannerHandler::start() {
    // Converted here before the first request, because RequestBanner reads adPosition and adSize
    // and not the m_ fields. A later change to m_bannerSize alone has no effect on the next
    // request.
    adPosition = toAdPosition(m_bannerPosition);
    adSize = toAdSize(m_bannerSize);
    RequestBanner(false);
    if (keepAcrossScenes) engine().scenes().dontDestroyOnLoad(gameObject());
}

void AdMob_BannerHandler::onDestroy() {
    if (bannerView) bannerView->destroy();
}

void AdMob_BannerHandler::RequestBanner(bool /*isshow*/) {
    try {
        // Cleared before the old view goes, so isBannerAvailable() answers false until the new
        // view reports its own load.
        isLoaded = false;
        if (bannerView) {
            bannerView->destroy();
            bannerView.reset();
        }
        auto& sdk = engine().service<AdMobSdk>();
        bannerView = sdk.createBanner(bannerID, adSize, adPosition);
        // The network answers on its own thread: everything below is handed to the main thread.
        engine::Ref<AdMob_BannerHandler> self(this);
        // The id ties each answer to its view. If view 7 is replaced by view 8 before its load
        // ends, the late answer carries 7, fails the comparison in onLoaded and leaves isLoaded
        // alone.
        const std::uint64_t view = bannerView->id();
        platform::admob::BannerEvents events;
        events.loaded = [&sdk, self, view] {
            sdk.runOnMainThread([self, view] {
                if (auto* h = self.get()) h->onLoaded(view);
            });
        };
        events.failedToLoad = [&sdk, self, view](const platform::admob::AdError& error) {
            // The error arrives by reference and this closure runs later, so its text is copied
            // into the closure.
            sdk.runOnMainThread([self, view, message = error.message] {
                auto* h = self.get();
                if (!h) return;
                h->engine().log().debug("Banner failed to load: " + message);
                h->onLoadFailed(view);
            });
        };
        events.paid = [&sdk, self](const platform::admob::AdValue& value) {
            sdk.runOnMainThread([self, value] {
                // Revenue is reported even when the handler has gone; only the log line below
                // needs it.
                if (auto reporter = rewards::AdjustCustomEvent::Instance()) reporter->SendAdmobRevEvent(value.value);
                if (auto* h = self.get())
                    h->engine().log().debug("Banner paid " + std::to_string(value.value) + " " + value.currencyCode);
            });
        };
        // Subscribed before load(), so that no answer can come while nobody listens.
        bannerView->setEvents(std::move(events));
        engine().log().debug("Loading banner ad.");
        bannerView->load(platform::admob::AdRequest{});
        bannerView->hide();
    } catch (const std::exception& e) {
        // Whichever step threw, isLoaded is already false. If createBanner threw, bannerView is
        // empty as well, and bannerShow and hideBanner do nothing.
        rewards::reportStepFailure("Admob Request Error 1", e);
    }
}

void AdMob_BannerHandler::bannerShow() {
    if (bannerView) bannerView->show();
}

void AdMob_BannerHandler::hideBanner() {
    if (bannerView) bannerView->hide();
}

void AdMob_BannerHandler::onLoaded(std::uint64_t view) {
    // A late answer for a view that has since been replaced says nothing of the current one.
    if (!bannerView || bannerView->id() != view) return;
    engine().log().debug("FirstSmallBanner_M_Loaded_Ecpm");
    isLoaded = true;
}

void AdMob_BannerHandler::onLoadFailed(std::uint64_t view) {
    if (!bannerView || bannerView->id() != view) return;
    engine().log().debug("FirstSmallBanner_M_Fail_Ecpm");
    isLoaded = false;
}

} // namespace ads
