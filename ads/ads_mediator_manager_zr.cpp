/*
 * Brings up the AdMob handlers of five ad formats with short pauses between them, then answers
 * show requests with the first handler in list order that has an ad. Id lists and handler lists
 * are matched by index, and the same index picks the priority label used in logging. Start-up
 * itself requests only unit 0 of the interstitials, both banner kinds and the rewarded videos; the
 * LoadNext methods then step a cursor per format round the list. A show stops at the first handler
 * that takes it, so a lower unit is used only when those ahead of it had nothing.
 */
#include "ads/ads_mediator_manager_zr.h"

#include "platform/analytics_sdk/game_analytics.h"
#include "rewards/analytics.h"
#include "rewards/data_gf.h"

#include <algorithm>

namespace ads {

namespace {
// Kept in the engine's statics, so awake() and the static instance() reach the same slot without a
// global variable.
struct Registered {
    engine::Ref<AdsMediatorManagerZR> instance;
};
const std::string kSimpleBanner = "RS_SimpleBanner";
const std::string kRectBanner = "RectBanner";

void adEvent(engine::Engine& e, platform::GAAdType type, std::string_view placement) {
    e.service<platform::GameAnalytics>().newAdEvent(platform::GAAdAction::Show, type, "Admob", placement);
}
} // namespace

engine::Ref<AdsMediatorManagerZR> AdsMediatorManagerZR::instance() {
    return engine::Engine::current().statics<Registered>().instance;
}

// Index 0 gives "high", 1 "medium", and 2, 5 or a negative index "default". The label becomes part
// of event names, so a changed word renames those events.
std::string AdsMediatorManagerZR::priorityLabel(int index) {
    if (index == 0) return "high";
    if (index == 1) return "medium";
    return "default";
}

bool AdsMediatorManagerZR::unitsGiven(const std::vector<std::string>& ids, const char* listName) const {
    // The emptiness test is needed first, because none_of is true for an empty range. One empty id
    // refuses the whole format: with the ids "a" and "" not even "a" is started.
    if (!ids.empty() && std::none_of(ids.begin(), ids.end(), [](const std::string& id) { return id.empty(); }))
        return true;
    // A made-up unit would load nobody's ads; the setting is the only source of the ids.
    engine().log().error("AdsMediatorManagerZR: the setting ads." + std::string(listName) +
                         (ids.empty() ? " holds no ad unit id" : " holds an empty ad unit id") +
                         "; its ads are not started");
    return false;
}

template <class H>
H* AdsMediatorManagerZR::handlerAt(const std::vector<engine::Ref<H>>& list, std::size_t i,
                                   const char* listName) const {
    // The scene fills the handler lists separately from the id lists, so an index valid for the
    // ids may lie past the end here; that counts as an empty place and gives null, which callers
    // must test.
    H* h = i < list.size() ? list[i].get() : nullptr;
    if (!h)
        engine().log().warning("AdsMediatorManagerZR: " + std::string(listName) + " has no handler at " +
                               std::to_string(i));
    return h;
}

void AdsMediatorManagerZR::awake() {
    auto& registered = engine().statics<Registered>();
    // The slot is filled before the start-up routines run, so code they reach can already find the
    // manager through instance().
    if (!registered.instance) registered.instance = this;
    engine().scenes().dontDestroyOnLoad(gameObject());
    startRoutine(startUp());
}

// ---- start-up ----

engine::Routine AdsMediatorManagerZR::startUp() {
    // The network's own initialisation is not awaited: it belongs to the app-open launcher.
    startRoutine(interstitialStartUp());
    // The format routines are started, not awaited, so they overlap: they begin about 0, 0.1, 0.2,
    // 0.3 and 0.4 seconds in, while a format with three units spends 0.9 seconds on its own
    // pauses.
    co_await engine::seconds(kFormatStagger);
    startRoutine(bannerStartUp(false));
    co_await engine::seconds(kFormatStagger);
    startRoutine(bannerStartUp(true));
    co_await engine::seconds(kFormatStagger);
    startRoutine(rewardedStartUp());
    co_await engine::seconds(kFormatStagger);
    startRoutine(rewardedInterstitialStartUp());
}

engine::Routine AdsMediatorManagerZR::interstitialStartUp() {
    // Matches the request for unit 0 at the end of this routine, so the first LoadNextInterAd()
    // moves on to unit 1.
    CurrentInterId = 0;
    if (!unitsGiven(interstitalAdUnitIds, "interstitalAdUnitIds")) co_return;
    for (std::size_t k = 0; k < interstitalAdUnitIds.size(); ++k) {
        if (auto* h = handlerAt(interHandlers, k, "interHandlers")) {
            // The id is written before the handler is enabled, so whatever runs on enabling
            // already finds it.
            h->interstitialID = interstitalAdUnitIds[k];
            h->setEnabled(true);
        }
        co_await engine::seconds(kUnitStagger);
    }
    // Only the top unit is requested, once every unit has had its turn: with three units that is 3
    // x 0.3 = 0.9 seconds after the routine began. The others wait for LoadNextInterAd().
    if (auto* h = handlerAt(interHandlers, 0, "interHandlers")) h->requestInterstitial();
}

engine::Routine AdsMediatorManagerZR::bannerStartUp(bool rect) {
    // Both operands are members of the same type, so these are references to the lists and not
    // copies. They stay usable across the co_await pauses as long as the manager itself exists.
    const auto& ids = rect ? RectbannerAdUnitIds : bannerAdUnitIds;
    const auto& handlers = rect ? RectbannerHandlers : bannerHandlers;
    const char* listName = rect ? "RectbannerHandlers" : "bannerHandlers";
    if (!unitsGiven(ids, rect ? "RectbannerAdUnitIds" : "bannerAdUnitIds")) co_return;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (auto* h = handlerAt(handlers, k, listName)) {
            h->bannerID = ids[k];
            // The size and position settings apply to the simple banner alone; the rectangle is
            // fixed at medium size, bottom left.
            h->m_bannerSize = rect ? BannerSize::MediumRectangle : m_bannerSize;
            h->m_bannerPosition = rect ? BannerPosition::BottomLeft : m_bannerPosition;
            h->setEnabled(true);
        }
        co_await engine::seconds(kUnitStagger);
    }
    if (auto* h = handlerAt(handlers, 0, listName)) {
        h->RequestBanner(false);
        bannerLogRequest(0, rect ? kRectBanner : kSimpleBanner, false);
    }
    co_await engine::seconds(kAfterLastUnit);
}

engine::Routine AdsMediatorManagerZR::rewardedStartUp() {
    if (!unitsGiven(rewardAdUnitIds, "rewardAdUnitIds")) co_return;
    for (std::size_t k = 0; k < rewardAdUnitIds.size(); ++k) {
        if (auto* h = handlerAt(rewardedHandlers, k, "rewardedHandlers")) {
            h->rewardAdUnitId = rewardAdUnitIds[k];
            h->waitTime = kRewardedHandlerDelay;
            h->setEnabled(true);
        }
        co_await engine::seconds(kUnitStagger);
    }
    // Adds a pause after the last unit's own, so with three units the first request goes out 0.9 +
    // 0.1 = 1.0 second after the routine began.
    co_await engine::seconds(kAfterLastUnit);
    if (auto* h = handlerAt(rewardedHandlers, 0, "rewardedHandlers")) {
        h->RequestAd();
        RewardedLogRequest(0, false, "");
    }
}

// Configures and enables the handlers like the other formats, but makes no request of its own and
// has no cursor or LoadNext method.
engine::Routine AdsMediatorManagerZR::rewardedInterstitialStartUp() {
    if (!unitsGiven(rewardInterstitialAdUnitIds, "rewardInterstitialAdUnitIds")) co_return;
    for (std::size_t k = 0; k < rewardInterstitialAdUnitIds.size(); ++k) {
        if (auto* h = handlerAt(RewardedInderstitialHandlers, k, "RewardedInderstitialHandlers")) {
            h->rewardAdUnitId = rewardInterstitialAdUnitIds[k];
            h->waitTime = kRewardedHandlerDelay;
            h->setEnabled(true);
        }
        co_await engine::seconds(kUnitStagger);
    }
    co_await engine::seconds(kAfterLastUnit);
}

// ---- interstitials and rewarded videos ----

bool AdsMediatorManagerZR::showInterstitial(const std::string& placement, bool isrewarded) {
    for (std::size_t i = 0; i < interHandlers.size(); ++i) {
        auto* h = interHandlers[i].get();
        // An empty place is passed over without a warning, unlike in handlerAt(), since this runs
        // on every show request.
        if (!h || !h->CanShowAd()) continue;
        h->ShowInterstitial(isrewarded);
        interLogRequest(static_cast<int>(i), true, placement, false);
        return true;
    }
    return false;
}

// Applies the same test as showInterstitial(), so true means that a show made right away would
// find a handler. It changes nothing and can be called freely.
bool AdsMediatorManagerZR::IsInterAvaliable() const {
    for (const auto& ref : interHandlers)
        if (auto* h = ref.get(); h && h->CanShowAd()) return true;
    return false;
}

bool AdsMediatorManagerZR::playRewardedVideo(const std::string& PlacementName) {
    for (std::size_t i = 0; i < rewardAdUnitIds.size(); ++i) {
        auto* h = handlerAt(rewardedHandlers, i, "rewardedHandlers");
        // Despite its name the call is no mere query: true means the video has been shown, so the
        // loop must stop there, and it must not be called just to learn whether an ad is ready.
        if (!h || !h->ShowRewardedAdmobCheck()) continue;
        adEvent(engine(), platform::GAAdType::RewardedVideo, "Admob_Rewarded");
        RewardedLogRequest(static_cast<int>(i), true, PlacementName);
        return true;
    }
    return false;
}

bool AdsMediatorManagerZR::playInterstitialRewardedVideo() {
    for (std::size_t i = 0; i < rewardInterstitialAdUnitIds.size(); ++i) {
        auto* h = handlerAt(RewardedInderstitialHandlers, i, "RewardedInderstitialHandlers");
        // This also shows the ad when it can, so only the first true result is counted and
        // reported.
        if (!h || !h->playRewardedVideo()) continue;
        adEvent(engine(), platform::GAAdType::RewardedVideo, "Rewarded_Interstitial");
        rewards::sendEvent("Rewarded_interstitial_Shown_" + priorityLabel(static_cast<int>(i)));
        return true;
    }
    return false;
}

// ---- banners ----

void AdsMediatorManagerZR::showBanner() { showBannerOf(false); }
void AdsMediatorManagerZR::hideBanner() { hideBannerOf(false); }
void AdsMediatorManagerZR::ShowRectBanner() { showBannerOf(true); }
void AdsMediatorManagerZR::HideRectBanner() { hideBannerOf(true); }

// The requested flag is set after hiding because hideBannerOf() clears it. If no handler has a
// banner, requested stays true while showing stays false, which records that a banner is wanted
// but not on screen.
void AdsMediatorManagerZR::showBannerOf(bool rect) {
    // A show always hides first, so at most one banner of each kind is on screen.
    hideBannerOf(rect);
    (rect ? isRectBannerRequested : isSmartBannerRequested) = true;
    const auto& handlers = rect ? RectbannerHandlers : bannerHandlers;
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        auto* h = handlers[i].get();
        if (!h || !h->isBannerAvailable()) continue;
        (rect ? currentRectBannerHandler : currentBannerHandler) = h;
        (rect ? isRectBannerShowing : isSmartBannerShowing) = true;
        // The current handler and the showing flag are set before this call, so code that it runs
        // sees the new state.
        h->bannerShow();
        bannerLogRequest(static_cast<int>(i), rect ? kRectBanner : kSimpleBanner, true);
        return;
    }
}

void AdsMediatorManagerZR::hideBannerOf(bool rect) {
    // Hides every handler of the kind and not just the current one. The current handler reference
    // is left as it was, so it names the last banner shown and has to be read together with the
    // showing flag.
    for (const auto& ref : rect ? RectbannerHandlers : bannerHandlers)
        if (auto* h = ref.get()) h->hideBanner();
    (rect ? isRectBannerShowing : isSmartBannerShowing) = false;
    (rect ? isRectBannerRequested : isSmartBannerRequested) = false;
}

// ---- load next ----

namespace {
// Advances `cursor` and wraps it at `length`; false when there is nothing to wrap over.
bool advance(int& cursor, std::size_t length) {
    if (length == 0) return false;
    ++cursor;
    // With length 3 the cursor goes 0, 1, 2, 0; with length 1 it stays at 0 and the same unit is
    // asked again. The cursors are public, so one set out of range also returns to 0. The negative
    // test comes before the cast, which would turn -1 into a huge number.
    if (cursor < 0 || static_cast<std::size_t>(cursor) >= length) cursor = 0;
    return true;
}
} // namespace

// Steps to the next unit whatever became of the previous one, so repeated calls go round all
// places. With no handlers it returns before anything is logged.
void AdsMediatorManagerZR::LoadNextInterAd() {
    if (!advance(CurrentInterId, interHandlers.size())) return;
    if (auto* h = handlerAt(interHandlers, CurrentInterId, "interHandlers")) h->requestInterstitial();
    interLogRequest(CurrentInterId, false, "", false);
}

// The cursor starts at 0, the unit that bannerStartUp() requests, so the first call asks for unit
// 1 if there is one.
void AdsMediatorManagerZR::LoadNextSimpleBanner() {
    if (!advance(CurrentSimpleBannerId, bannerAdUnitIds.size())) return;
    if (auto* h = handlerAt(bannerHandlers, CurrentSimpleBannerId, "bannerHandlers")) h->RequestBanner(false);
    bannerLogRequest(CurrentSimpleBannerId, kSimpleBanner, false);
}

void AdsMediatorManagerZR::LoadNextRectBanner() {
    if (!advance(CurrentRectBannerId, RectbannerAdUnitIds.size())) return;
    if (auto* h = handlerAt(RectbannerHandlers, CurrentRectBannerId, "RectbannerHandlers")) h->RequestBanner(false);
    bannerLogRequest(CurrentRectBannerId, kRectBanner, false);
}

void AdsMediatorManagerZR::LoadNextRewardedAd() {
    if (!advance(CurrentRewardedId, rewardAdUnitIds.size())) return;
    if (auto* h = handlerAt(rewardedHandlers, CurrentRewardedId, "rewardedHandlers")) h->RequestAd();
    RewardedLogRequest(CurrentRewardedId, false, "");
}

// ---- state ----

std::vector<AdMobHandlerState> AdsMediatorManagerZR::handlerStates() const {
    std::vector<AdMobHandlerState> out;
    // The handler types share no common readiness method, so each call below passes its own test
    // and the loop stays the same for all five lists.
    auto add = [&](const auto& list, const char* format, auto ready) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            AdMobHandlerState s{format, static_cast<int>(i)};
            if (auto* h = list[i].get()) {
                s.object = h->gameObject().name();
                s.enabled = h->enabled();
                s.ready = ready(*h);
            }
            // An empty place is added too, with no object name and both flags false, so the
            // entries of a format keep the indices of its list.
            out.push_back(std::move(s));
        }
    };
    add(bannerHandlers, "banner", [](const AdMob_BannerHandler& h) { return h.isBannerAvailable(); });
    add(RectbannerHandlers, "rect_banner", [](const AdMob_BannerHandler& h) { return h.isBannerAvailable(); });
    add(interHandlers, "interstitial", [](const AdMob_InterstitialHandler& h) { return h.CanShowAd(); });
    add(rewardedHandlers, "rewarded", [](const AdMob_RewardedVideoHandler& h) { return h.isReady(); });
    add(RewardedInderstitialHandlers, "rewarded_interstitial",
        [](const AdMob_RewardedInderstitialHandler& h) { return h.rewardedAd && h.isLoaded; });
    return out;
}

// ---- request logging ----

void AdsMediatorManagerZR::interLogRequest(int i, bool value, const std::string& placement, bool /*Rewarded*/) {
    // For index 1 shown at placement "Shop" the event is "InterstitialShowmediumShop" and the
    // impression parts are "Interstitial_medium" and "_ showed", the space coming from the status
    // text. A mere request sends only the impression and ignores the placement, so callers pass an
    // empty one.
    priorityStr = priorityLabel(i);
    statusStr = " requested";
    if (value) {
        statusStr = " showed";
        rewards::sendEvent("InterstitialShow" + priorityStr + placement);
    }
    rewards::Data_GF::SendImpressionName("Interstitial_" + priorityStr, "_" + statusStr);
}

// Follows the interstitial scheme with its own prefixes: index 0 shown at "Menu" sends
// "RewardedShownhighMenu". Both methods overwrite priorityStr and statusStr, which hold the values
// of the latest report only.
void AdsMediatorManagerZR::RewardedLogRequest(int i, bool value, const std::string& placement) {
    priorityStr = priorityLabel(i);
    statusStr = " requested";
    if (value) {
        statusStr = " showed";
        rewards::sendEvent("RewardedShown" + priorityStr + placement);
    }
    rewards::Data_GF::SendImpressionName("Rewarded_" + priorityStr, "_" + statusStr);
}

void AdsMediatorManagerZR::bannerLogRequest(int i, const std::string& BannerName, bool show) {
    priorityStr = priorityLabel(i);
    // The label follows the banner name directly: index 2 of the rectangle gives
    // "RectBannerdefault" with "_Requested" or "_Show". No separate event is sent for a show, and
    // statusStr is left alone.
    rewards::Data_GF::SendImpressionName(BannerName + priorityStr, show ? "_Show" : "_Requested");
}

} // namespace ads
