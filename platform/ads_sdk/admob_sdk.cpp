// The ads of the simulated network; its state and how calls and answers share it: admob_core.h.
#include "platform/ads_sdk/admob_sdk.h"

#include "engine/application.h"
#include "platform/ads_sdk/admob_core.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace platform::admob {

namespace {
using detail::kFormats;
constexpr double kInitSeconds = 0.1;
const std::string kNetworkError = "Network error.";
const std::string kInvalidUnit = "Invalid request: no ad unit id.";

// Whether a load of `unit` fills under `b`, and the message when it does not.
std::pair<bool, std::string> answerOf(const UnitBehaviour& b, const std::string& unit, bool reachable) {
    // The order decides the message: an empty unit is reported as invalid even when the network is
    // unreachable. The behaviour's own error is passed on with a fill too, where the callers
    // ignore it.
    if (unit.empty()) return {false, kInvalidUnit};
    if (!reachable) return {false, kNetworkError};
    return {b.fill, b.error};
}
} // namespace

// Turns the chances into one fixed answer. The copy has its spreads cleared, so drawing it a
// second time changes nothing. With a latency of 0.5, a spread of 1.0 and a random value of 0.25,
// the latency becomes 0.75.
UnitBehaviour UnitBehaviour::drawn(engine::Random& random) const {
    UnitBehaviour b = *this;
    b.latencySpread = 0.0;
    b.fillChance = 1.0;
    b.closeEarlyChance = 0.0;
    if (latencySpread > 0.0) b.latency += latencySpread * static_cast<double>(random.value());
    // The chance can only take a fill away: a unit set not to fill stays that way. With a
    // fillChance of 0.7, a value of 0.6 fills and 0.8 does not. At 1.0 no random number is used,
    // so fixed settings leave the random sequence untouched.
    if (fill && fillChance < 1.0) b.fill = random.value() < fillChance;
    // FailShow is kept as set; the early-close chance applies to a show that would otherwise
    // complete.
    if (outcome == Outcome::Complete && closeEarlyChance > 0.0 && random.value() < closeEarlyChance)
        b.outcome = Outcome::CloseEarly;
    return b;
}

std::string_view toString(AdFormat format) {
    switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::RewardedInterstitial: return "rewarded_interstitial";
    case AdFormat::AppOpen: return "app_open";
    }
    // Reached only by a value outside the enumerators, since the switch names each of them.
    return "banner";
}

// Matches the exact spelling toString gives, case included. A new format has to join this list as
// well as the switch, or its name will not parse.
std::optional<AdFormat> parseAdFormat(std::string_view text) {
    for (auto f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial,
                   AdFormat::AppOpen})
        if (toString(f) == text) return f;
    return std::nullopt;
}

std::string_view toString(Outcome outcome) {
    switch (outcome) {
    case Outcome::Complete: return "complete";
    case Outcome::CloseEarly: return "close_early";
    case Outcome::FailShow: return "fail_show";
    }
    return "complete";
}

std::optional<Outcome> parseOutcome(std::string_view text) {
    for (auto o : {Outcome::Complete, Outcome::CloseEarly, Outcome::FailShow})
        if (toString(o) == text) return o;
    return std::nullopt;
}

std::string_view toString(AdPosition position) {
    switch (position) {
    case AdPosition::Bottom: return "Bottom";
    case AdPosition::Top: return "Top";
    case AdPosition::TopLeft: return "TopLeft";
    case AdPosition::TopRight: return "TopRight";
    case AdPosition::BottomLeft: return "BottomLeft";
    case AdPosition::BottomRight: return "BottomRight";
    case AdPosition::Center: return "Center";
    }
    return "Bottom";
}

std::string_view toString(AdSize::Kind kind) {
    switch (kind) {
    case AdSize::Kind::Standard: return "banner";
    case AdSize::Kind::Smart: return "smart_banner";
    case AdSize::Kind::MediumRectangle: return "medium_rectangle";
    case AdSize::Kind::IabBanner: return "iab_banner";
    case AdSize::Kind::Leaderboard: return "leaderboard";
    case AdSize::Kind::AnchoredAdaptive: return "anchored_adaptive";
    }
    return "banner";
}

// The width is passed through unchecked: 320 gives 320x50 in portrait and 320x32 in landscape.
AdSize AdSize::anchoredAdaptive(Orientation orientation, int width) {
    // The height an adaptive banner picks for a phone: taller in portrait.
    return {Kind::AnchoredAdaptive, width, orientation == Orientation::Landscape ? 32 : 50};
}


using detail::AdState;
using detail::Core;

// ---- FullScreenAd ----

FullScreenAd::~FullScreenAd() = default;
// These three read without the lock because the fields are set before the ad is handed out and do
// not change afterwards.
std::uint64_t FullScreenAd::id() const { return state_->id; }
AdFormat FullScreenAd::format() const { return state_->format; }
const std::string& FullScreenAd::adUnitId() const { return state_->unitId; }

// Tells whether this ad is still unused. It does not look at the screen, so show() can still be
// refused while another ad is up.
bool FullScreenAd::canShowAd() const {
    auto core = state_->core.lock();
    if (!core) return false;
    std::lock_guard lock(core->mutex);
    return state_->loaded && !state_->shown && !state_->destroyed;
}

void FullScreenAd::setEvents(FullScreenEvents events) {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    // Replaces the whole set. Events are looked up when they fire, so a handler set after show()
    // still hears those that have not run yet.
    state_->events = std::move(events);
}

void FullScreenAd::show() { show(nullptr); }

void FullScreenAd::show(std::function<void(const Reward&)> earned) {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    // Failures are scheduled on the worker, not called from here, because the lock is held and the
    // handler may call back into the network.
    auto failWith = [&](std::string message) {
        core->fireFullScreen(state_, 0.0, [message = std::move(message)](const FullScreenEvents& e) {
            if (e.failedToShow) e.failedToShow(AdError{kErrorShow, message});
        });
    };
    if (state_->destroyed) return;
    if (!state_->loaded || state_->shown) return failWith("The ad has already been shown or is not ready.");
    // Tested before the ad is marked as shown, so an ad refused here remains loaded and can be
    // shown once the screen is free.
    if (core->anyOnScreen()) return failWith("Another full-screen ad is already on screen.");
    // Drawn afresh at show time; the outcome drawn with the load was only told to the observer.
    // Settings changed between load and show therefore apply.
    const UnitBehaviour b = core->draw(state_->format, state_->unitId);
    core->tell("show", state_->format, state_->unitId, true, 0.0, b.outcome, b.showSeconds);
    // Set ahead of the failure test, so an ad that fails to show is used up and a new one must be
    // loaded.
    state_->shown = true;
    if (b.outcome == Outcome::FailShow) return failWith("The ad failed to show.");
    state_->earned = std::move(earned);
    state_->onScreen = true;
    // This entry shares ownership of the ad's state, which keeps it alive until its end is
    // reported, even if the game lets go of its handle meanwhile.
    core->showing.push_back({state_, core->realNow, b.showSeconds, b.outcome});
    ++core->shows[static_cast<std::size_t>(state_->format)];
    core->fireImpression(state_, b.paidMicros);
    if (core->autoEnd) {
        // The timer carries the id, not the ad. If the player closed the ad first, end() no longer
        // finds the id and returns an empty function, so the reward and the closing are not sent
        // twice.
        core->worker.after(b.showSeconds, [self = std::weak_ptr<Core>(core), id = state_->id] {
            auto c = self.lock();
            if (!c) return;
            std::function<void()> send;
            {
                std::lock_guard l(c->mutex);
                send = c->end(id, false);
            }
            // Run after the lock is released, since the game may load or show the next ad from its
            // closed handler.
            if (send) send();
        });
    }
}

void FullScreenAd::destroy() {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    state_->destroyed = true;
    // An ad on screen keeps its events and reward so that its closing is still reported; end()
    // drops them then.
    if (state_->onScreen) return;
    state_->events = {};
    state_->earned = nullptr;
}

// ---- BannerView ----

BannerView::~BannerView() = default;
// Like the accessors of a full-screen ad, these need no lock: the values are fixed when the banner
// is created.
std::uint64_t BannerView::id() const { return state_->id; }
const std::string& BannerView::adUnitId() const { return state_->unitId; }
AdSize BannerView::size() const { return state_->size; }
AdPosition BannerView::position() const { return state_->position; }

void BannerView::setEvents(BannerEvents events) {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    state_->bannerEvents = std::move(events);
}

void BannerView::load(const AdRequest&) {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    if (state_->destroyed) return;
    // The old ad is gone as soon as a reload is asked for, so the banner drops out of
    // visibleBanners() until the answer arrives. The visible flag stays as it was.
    state_->loaded = false;
    state_->impressionSent = false;
    // Numbers the requests so that the newest wins: after two quick loads the first answer carries
    // 1, finds 2 in the state and reports neither success nor failure.
    const std::uint64_t gen = ++state_->loadGen;
    core->record(AdFormat::Banner, state_->unitId);
    const UnitBehaviour b = core->draw(AdFormat::Banner, state_->unitId);
    const auto [fills, error] = answerOf(b, state_->unitId, core->reachable);
    core->tell("load", AdFormat::Banner, state_->unitId, fills, b.latency, b.outcome, 0.0);
    core->worker.after(b.latency, [weak = std::weak_ptr<AdState>(state_), self = std::weak_ptr<Core>(core), gen,
                                   fills, error, micros = b.paidMicros] {
        auto c = self.lock();
        auto s = weak.lock();
        if (!c || !s) return;
        BannerEvents events;
        {
            std::lock_guard l(c->mutex);
            if (s->destroyed || s->loadGen != gen) return; // replaced by a newer load
            s->loaded = fills;
            events = s->bannerEvents;
            // A banner already showing gets its impression on the fill; a hidden one gets it from
            // show(). The impressionSent flag keeps it to one per load, whichever comes first.
            if (fills && s->visible) {
                s->impressionSent = true;
                c->fireImpression(s, micros);
            }
        }
        if (fills && events.loaded) events.loaded();
        if (!fills && events.failedToLoad) events.failedToLoad(AdError{kErrorNoFill, error});
    });
}

void BannerView::show() {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    if (state_->destroyed) return;
    // Remembered even when nothing is loaded yet, so show() may come before the load has answered.
    state_->visible = true;
    if (state_->loaded && !state_->impressionSent) {
        state_->impressionSent = true;
        // The amount comes from the settings as they are now, while an impression sent on the fill
        // uses the amount taken when the load was requested.
        core->fireImpression(state_, core->behaviourOf(AdFormat::Banner, state_->unitId).paidMicros);
    }
}

void BannerView::hide() {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    // The impression flag is left alone, so hiding and showing the same loaded ad does not count
    // it again.
    state_->visible = false;
}

void BannerView::destroy() {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    state_->destroyed = true;
    state_->visible = false;
    state_->loaded = false;
    // Dropping the handlers releases whatever they captured; an answer still on its way finds the
    // destroyed flag and stays silent.
    state_->bannerEvents = {};
}

bool BannerView::visible() const {
    auto core = state_->core.lock();
    if (!core) return false;
    std::lock_guard lock(core->mutex);
    // What show() and hide() last asked for; it can be true while no ad is loaded.
    return state_->visible;
}

bool BannerView::loaded() const {
    auto core = state_->core.lock();
    if (!core) return false;
    std::lock_guard lock(core->mutex);
    return state_->loaded;
}

// ---- AdMobSdk ----

AdMobSdk::AdMobSdk(engine::Engine& engine) : engine_(engine), core_(std::make_shared<Core>(engine)) {
    core_->reachable = !engine.config().offline;
}

AdMobSdk::~AdMobSdk() { shutdown(); }

void AdMobSdk::initialize(std::function<void(const InitializationStatus&)> done) {
    core_->worker.after(kInitSeconds, [self = std::weak_ptr<Core>(core_), done = std::move(done)] {
        auto c = self.lock();
        if (!c) return;
        {
            std::lock_guard l(c->mutex);
            // Set when the answer runs, not at the call, so initialized() stays false for the
            // first 0.1 seconds. Loads do not consult it.
            c->initialized = true;
        }
        if (done) done(InitializationStatus{{{"admob_sdk", true, "Ready"}}});
    });
}

bool AdMobSdk::initialized() const {
    std::lock_guard lock(core_->mutex);
    return core_->initialized;
}

std::shared_ptr<BannerView> AdMobSdk::createBanner(const std::string& adUnitId, AdSize size, AdPosition position) {
    auto state = std::make_shared<AdState>();
    std::lock_guard lock(core_->mutex);
    state->core = core_;
    state->id = core_->nextId++;
    state->format = AdFormat::Banner;
    state->unitId = adUnitId;
    state->size = size;
    state->position = position;
    // The list holds banners weakly, so entries whose banner is gone are swept out here to keep it
    // from growing.
    std::erase_if(core_->banners, [](const std::weak_ptr<AdState>& w) { return w.expired(); });
    core_->banners.push_back(state);
    // The new banner is neither loaded nor visible: the caller has to call both load() and show(),
    // in either order.
    return std::shared_ptr<BannerView>(new BannerView(state));
}

// The common path of the four load calls below. Whether the request fills is settled now and
// delivered after the latency, so later changes to the settings or to reachability do not alter an
// answer under way.
void AdMobSdk::loadFullScreen(AdFormat format, const std::string& adUnitId, LoadCallback done) {
    std::lock_guard lock(core_->mutex);
    core_->record(format, adUnitId);
    const UnitBehaviour b = core_->draw(format, adUnitId);
    const auto [fills, error] = answerOf(b, adUnitId, core_->reachable);
    core_->tell("load", format, adUnitId, fills, b.latency, b.outcome, 0.0);
    // Taken at the request, so ids follow the order of the requests even when a later one is
    // answered first.
    const std::uint64_t id = core_->nextId++;
    core_->worker.after(b.latency, [self = std::weak_ptr<Core>(core_), format, adUnitId, fills, error, id,
                                    done = std::move(done)] {
        auto c = self.lock();
        if (!c || !done) return;
        if (!fills) {
            done(nullptr, AdError{kErrorNoFill, error});
            return;
        }
        // Filled in without the lock, as no other code can reach this state until it is handed to
        // the callback.
        auto state = std::make_shared<AdState>();
        state->core = c;
        state->id = id;
        state->format = format;
        state->unitId = adUnitId;
        state->loaded = true;
        done(std::shared_ptr<FullScreenAd>(new FullScreenAd(state)), std::nullopt);
    });
}

void AdMobSdk::loadInterstitial(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
    loadFullScreen(AdFormat::Interstitial, adUnitId, std::move(done));
}
void AdMobSdk::loadRewarded(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
    loadFullScreen(AdFormat::Rewarded, adUnitId, std::move(done));
}
void AdMobSdk::loadRewardedInterstitial(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
    loadFullScreen(AdFormat::RewardedInterstitial, adUnitId, std::move(done));
}
void AdMobSdk::loadAppOpen(const std::string& adUnitId, const AdRequest&, Orientation, LoadCallback done) {
    loadFullScreen(AdFormat::AppOpen, adUnitId, std::move(done));
}

void AdMobSdk::runOnMainThread(std::function<void()> action) { engine_.post(std::move(action)); }

int AdMobSdk::onAppStateChanged(std::function<void(AppState)> listener) {
    std::lock_guard lock(core_->mutex);
    // Tokens start at 1 and are not reused, so 0 can stand for no listener.
    const int token = core_->nextToken++;
    core_->appListeners[token] = std::move(listener);
    return token;
}

void AdMobSdk::removeAppStateListener(int token) {
    std::lock_guard lock(core_->mutex);
    core_->appListeners.erase(token);
}

void AdMobSdk::setBehaviour(AdFormat format, UnitBehaviour behaviour) {
    std::lock_guard lock(core_->mutex);
    // Set the format first and its units after: a unit setting made earlier is erased by the next
    // statement.
    core_->formatBehaviour[static_cast<std::size_t>(format)] = std::move(behaviour);
    // A format setting speaks for every unit of the format from now on.
    std::erase_if(core_->unitBehaviour, [format](const auto& kv) { return kv.first.first == format; });
}

void AdMobSdk::setUnitBehaviour(AdFormat format, const std::string& adUnitId, UnitBehaviour behaviour) {
    std::lock_guard lock(core_->mutex);
    // Replaces the format's behaviour for this unit as a whole; nothing is merged. The same unit
    // id under another format is unaffected.
    core_->unitBehaviour[{format, adUnitId}] = std::move(behaviour);
}

UnitBehaviour AdMobSdk::behaviour(AdFormat format, const std::string& adUnitId) const {
    std::lock_guard lock(core_->mutex);
    // Returned undrawn, with its spreads and chances intact, so reading it uses no random number.
    return core_->behaviourOf(format, adUnitId);
}

void AdMobSdk::setAutoEnd(bool on) {
    std::lock_guard lock(core_->mutex);
    // Read when an ad is shown: an ad already up keeps the timer it was given, or goes on without
    // one.
    core_->autoEnd = on;
}

bool AdMobSdk::autoEnd() const {
    std::lock_guard lock(core_->mutex);
    return core_->autoEnd;
}

void AdMobSdk::setAnswerObserver(AnswerObserver observer) {
    std::lock_guard lock(core_->mutex);
    // The observer is called with the mutex held, and the mutex is not recursive, so an observer
    // must not call back into this class.
    core_->observer = std::move(observer);
}

void AdMobSdk::setReachable(bool on) {
    std::lock_guard lock(core_->mutex);
    core_->reachable = on;
}

bool AdMobSdk::closeShownAd() {
    // Declared before the lock, so it is destroyed after the mutex has been released.
    const auto outside = engine_.fromOutside(
        [] { return engine::OutsideEvent{engine::OutsideEvent::Kind::AdClose, "admob"}; });
    std::lock_guard lock(core_->mutex);
    if (core_->showing.empty()) return false;
    // Closing as the player makes the reward depend on the time watched, not on the drawn outcome:
    // a rewarded ad of 30 seconds closed after 12 pays nothing, and after 30 it pays.
    auto send = core_->end(core_->showing.back().ad->id, true);
    // Handed to the worker because the lock is still held here; the game hears of the closing
    // after this call, not during it.
    if (send) core_->worker.after(0.0, std::move(send));
    return true;
}

std::vector<LoadRecord> AdMobSdk::loads() const {
    std::lock_guard lock(core_->mutex);
    return core_->loads.all();
}

std::vector<ShownAd> AdMobSdk::onScreen() const {
    std::lock_guard lock(core_->mutex);
    std::vector<ShownAd> out;
    // The remaining time is held at 0 from below: an ad of 30 seconds shown at 10 has 15 left at
    // 25, and 0 at 45 if nothing has ended it.
    for (const auto& s : core_->showing)
        out.push_back({s.ad->id, s.ad->format, s.ad->unitId,
                       std::max(0.0, s.seconds - (core_->realNow - s.shownAt))});
    return out;
}

std::vector<VisibleBanner> AdMobSdk::visibleBanners() const {
    std::lock_guard lock(core_->mutex);
    std::vector<VisibleBanner> out;
    for (const auto& w : core_->banners)
        if (auto b = w.lock(); b && b->visible && b->loaded && !b->destroyed)
            out.push_back({b->id, b->unitId, b->size, b->position});
    return out;
}

int AdMobSdk::shows(AdFormat format) const {
    std::lock_guard lock(core_->mutex);
    // Counts ads that reached the screen, those closed early included; refused and failed shows
    // are left out.
    return core_->shows[static_cast<std::size_t>(format)];
}

ads::CallbackWorker& AdMobSdk::worker() { return core_->worker; }

void AdMobSdk::frameEnd() {
    const bool paused = engine_.service<engine::Application>().isPaused();
    {
        std::lock_guard lock(core_->mutex);
        // The clocks are copied once a frame under the lock, and the rest of the network reads
        // these copies. Load times and watched spans therefore advance in whole frames.
        core_->gameNow = engine_.time().time();
        core_->realNow = engine_.time().realtimeSinceStartup();
        // Listeners hear changes only. The stored state starts as not paused, so a game that
        // starts running normally sends nothing.
        if (paused != core_->lastPaused) {
            core_->lastPaused = paused;
            const AppState state = paused ? AppState::Background : AppState::Foreground;
            for (const auto& [token, listener] : core_->appListeners)
                core_->worker.after(0.0, [self = std::weak_ptr<Core>(core_), token = token, state] {
                    auto c = self.lock();
                    if (!c) return;
                    std::function<void(AppState)> call;
                    {
                        std::lock_guard l(c->mutex);
                        // Looked up again by token when the job runs, so a listener removed in the
                        // meantime is not called.
                        auto it = c->appListeners.find(token);
                        if (it == c->appListeners.end()) return;
                        // Copied out so that the listener can remove itself, or add another, while
                        // it runs without the lock.
                        call = it->second;
                    }
                    call(state);
                });
        }
    }
    core_->worker.frameEnd();
}

void AdMobSdk::shutdown() {
    // Comes before the lock is taken, because a job still running may need the mutex to finish.
    core_->worker.shutdown();
    std::lock_guard lock(core_->mutex);
    core_->appListeners.clear();
    // Ads cut off here report neither reward nor closing; dropping the reward handlers frees what
    // they captured, even if the game still holds the ad.
    for (auto& s : core_->showing) s.ad->earned = nullptr;
    core_->showing.clear();
}

} // namespace platform::admob
