// Design: all state of the network (settings, ads, what is on screen) is one Core behind one mutex. A call
// takes the lock, changes the state and schedules its answer on the worker; an answer re-reads the state
// under the lock when it runs (an ad destroyed or reloaded meanwhile answers nothing) and calls the game
// without the lock held, so a callback may call straight back in.
#include "platform/ads_sdk/admob_sdk.h"

#include "engine/application.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::admob {

namespace {
constexpr std::size_t kFormats = 5;
constexpr std::size_t kMaxLoadRecords = 10'000;
constexpr double kInitSeconds = 0.1;
const std::string kNetworkError = "Network error.";
const std::string kInvalidUnit = "Invalid request: no ad unit id.";

// Whether a load of `unit` fills under `b`, and the message when it does not.
std::pair<bool, std::string> answerOf(const UnitBehaviour& b, const std::string& unit, bool reachable) {
    if (unit.empty()) return {false, kInvalidUnit};
    if (!reachable) return {false, kNetworkError};
    return {b.fill, b.error};
}
} // namespace

std::string_view toString(AdFormat format) {
    switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::RewardedInterstitial: return "rewarded_interstitial";
    case AdFormat::AppOpen: return "app_open";
    }
    return "banner";
}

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

AdSize AdSize::anchoredAdaptive(Orientation orientation, int width) {
    // The height an adaptive banner picks for a phone: taller in portrait.
    return {Kind::AnchoredAdaptive, width, orientation == Orientation::Landscape ? 32 : 50};
}

std::string_view toString(ConsentStatus status) {
    switch (status) {
    case ConsentStatus::Unknown: return "Unknown";
    case ConsentStatus::NotRequired: return "NotRequired";
    case ConsentStatus::Required: return "Required";
    case ConsentStatus::Obtained: return "Obtained";
    }
    return "Unknown";
}

namespace detail {

struct AdState {
    std::weak_ptr<Core> core;
    std::uint64_t id = 0;
    AdFormat format = AdFormat::Banner;
    std::string unitId;
    // Guarded by Core::mutex.
    bool loaded = false;
    bool shown = false;
    bool destroyed = false;
    bool onScreen = false; // a destroyed ad on screen still reports its end
    FullScreenEvents events;
    std::function<void(const Reward&)> earned;
    // Banners.
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    BannerEvents bannerEvents;
    bool visible = false;
    bool impressionSent = false; // of the banner loaded now
    std::uint64_t loadGen = 0;
};

struct Showing {
    std::shared_ptr<AdState> ad;
    double shownAt = 0.0;
    double seconds = 0.0;
    Outcome outcome = Outcome::Complete;
};

struct Core : std::enable_shared_from_this<Core> {
    Core(engine::Engine& e) : engine(e), worker(e, "AdMobSdk"), mainThread(std::this_thread::get_id()) {}

    engine::Engine& engine;
    ads::CallbackWorker worker;
    std::thread::id mainThread;

    mutable std::mutex mutex;
    bool initialized = false;
    std::array<UnitBehaviour, kFormats> formatBehaviour{};
    std::map<std::pair<AdFormat, std::string>, UnitBehaviour> unitBehaviour;
    std::deque<LoadRecord> loads;
    std::vector<Showing> showing; // oldest first
    std::vector<std::weak_ptr<AdState>> banners;
    std::array<int, kFormats> shows{};
    bool autoEnd = true;
    bool reachable = true;
    double gameNow = 0.0;
    double realNow = 0.0;
    std::uint64_t nextId = 1;
    ConsentBehaviour consent;
    ConsentStatus consentStatus = ConsentStatus::Unknown;
    bool consentUpdated = false;
    bool consentInEea = false;
    int formsShown = 0;
    std::map<int, std::function<void(AppState)>> appListeners;
    int nextToken = 1;
    bool lastPaused = false;

    // Callers hold the lock.
    UnitBehaviour behaviourOf(AdFormat format, const std::string& unit) const {
        auto it = unitBehaviour.find({format, unit});
        return it != unitBehaviour.end() ? it->second : formatBehaviour[static_cast<std::size_t>(format)];
    }
    void record(AdFormat format, const std::string& unit) {
        LoadRecord r{format, unit, gameNow, realNow};
        if (std::this_thread::get_id() == mainThread) {
            r.gameTime = engine.time().time();
            r.realTime = engine.time().realtimeSinceStartup();
        }
        loads.push_back(std::move(r));
        if (loads.size() > kMaxLoadRecords) loads.pop_front();
    }
    bool anyOnScreen() const { return !showing.empty(); }

    // Schedules `fire` with the ad's events as they are when it runs; nothing runs once the ad is destroyed.
    void fireFullScreen(const std::shared_ptr<AdState>& ad, double delay,
                        std::function<void(const FullScreenEvents&)> fire) {
        worker.after(delay, [weak = std::weak_ptr<AdState>(ad), self = weak_from_this(), fire = std::move(fire)] {
            auto core = self.lock();
            auto state = weak.lock();
            if (!core || !state) return;
            FullScreenEvents events;
            {
                std::lock_guard lock(core->mutex);
                if (state->destroyed && !state->onScreen) return;
                events = state->events;
            }
            fire(events);
        });
    }
    void fireBanner(const std::shared_ptr<AdState>& ad, double delay, std::function<void(const BannerEvents&)> fire) {
        worker.after(delay, [weak = std::weak_ptr<AdState>(ad), self = weak_from_this(), fire = std::move(fire)] {
            auto core = self.lock();
            auto state = weak.lock();
            if (!core || !state) return;
            BannerEvents events;
            {
                std::lock_guard lock(core->mutex);
                if (state->destroyed) return;
                events = state->bannerEvents;
            }
            fire(events);
        });
    }
    // The impression and paid events of a shown ad or banner; callers hold the lock.
    void fireImpression(const std::shared_ptr<AdState>& ad, std::int64_t micros) {
        if (ad->format == AdFormat::Banner) {
            fireBanner(ad, 0.0, [micros](const BannerEvents& e) {
                if (e.impression) e.impression();
                if (micros > 0 && e.paid) e.paid(AdValue{micros});
            });
            return;
        }
        fireFullScreen(ad, 0.0, [micros](const FullScreenEvents& e) {
            if (e.opened) e.opened();
            if (e.impression) e.impression();
            if (micros > 0 && e.paid) e.paid(AdValue{micros});
        });
    }

    // Takes the ad off screen and returns what it sends; callers hold the lock.
    std::function<void()> end(std::uint64_t id, bool byPlayer) {
        auto it = std::find_if(showing.begin(), showing.end(), [&](const Showing& s) { return s.ad->id == id; });
        if (it == showing.end()) return {};
        Showing s = *it;
        showing.erase(it);
        const double watched = realNow - s.shownAt;
        const bool complete = byPlayer ? watched >= s.seconds : s.outcome == Outcome::Complete;
        const bool rewarded = s.ad->format == AdFormat::Rewarded || s.ad->format == AdFormat::RewardedInterstitial;
        auto earned = complete && rewarded ? s.ad->earned : nullptr;
        FullScreenEvents events = s.ad->events;
        s.ad->onScreen = false;
        if (s.ad->destroyed) {
            s.ad->events = {};
            s.ad->earned = nullptr;
        }
        return [earned = std::move(earned), closed = std::move(events.closed)] {
            if (earned) earned(Reward{});
            if (closed) closed();
        };
    }
};

} // namespace detail

using detail::AdState;
using detail::Core;

// ---- FullScreenAd ----

FullScreenAd::~FullScreenAd() = default;
std::uint64_t FullScreenAd::id() const { return state_->id; }
AdFormat FullScreenAd::format() const { return state_->format; }
const std::string& FullScreenAd::adUnitId() const { return state_->unitId; }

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
    state_->events = std::move(events);
}

void FullScreenAd::show() { show(nullptr); }

void FullScreenAd::show(std::function<void(const Reward&)> earned) {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    auto failWith = [&](std::string message) {
        core->fireFullScreen(state_, 0.0, [message = std::move(message)](const FullScreenEvents& e) {
            if (e.failedToShow) e.failedToShow(AdError{kErrorShow, message});
        });
    };
    if (state_->destroyed) return;
    if (!state_->loaded || state_->shown) return failWith("The ad has already been shown or is not ready.");
    if (core->anyOnScreen()) return failWith("Another full-screen ad is already on screen.");
    const UnitBehaviour b = core->behaviourOf(state_->format, state_->unitId);
    state_->shown = true;
    if (b.outcome == Outcome::FailShow) return failWith("The ad failed to show.");
    state_->earned = std::move(earned);
    state_->onScreen = true;
    core->showing.push_back({state_, core->realNow, b.showSeconds, b.outcome});
    ++core->shows[static_cast<std::size_t>(state_->format)];
    core->fireImpression(state_, b.paidMicros);
    if (core->autoEnd) {
        core->worker.after(b.showSeconds, [self = std::weak_ptr<Core>(core), id = state_->id] {
            auto c = self.lock();
            if (!c) return;
            std::function<void()> send;
            {
                std::lock_guard l(c->mutex);
                send = c->end(id, false);
            }
            if (send) send();
        });
    }
}

void FullScreenAd::destroy() {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    state_->destroyed = true;
    if (state_->onScreen) return;
    state_->events = {};
    state_->earned = nullptr;
}

// ---- BannerView ----

BannerView::~BannerView() = default;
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
    state_->loaded = false;
    state_->impressionSent = false;
    const std::uint64_t gen = ++state_->loadGen;
    core->record(AdFormat::Banner, state_->unitId);
    const UnitBehaviour b = core->behaviourOf(AdFormat::Banner, state_->unitId);
    const auto [fills, error] = answerOf(b, state_->unitId, core->reachable);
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
    state_->visible = true;
    if (state_->loaded && !state_->impressionSent) {
        state_->impressionSent = true;
        core->fireImpression(state_, core->behaviourOf(AdFormat::Banner, state_->unitId).paidMicros);
    }
}

void BannerView::hide() {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    state_->visible = false;
}

void BannerView::destroy() {
    auto core = state_->core.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    state_->destroyed = true;
    state_->visible = false;
    state_->loaded = false;
    state_->bannerEvents = {};
}

bool BannerView::visible() const {
    auto core = state_->core.lock();
    if (!core) return false;
    std::lock_guard lock(core->mutex);
    return state_->visible;
}

bool BannerView::loaded() const {
    auto core = state_->core.lock();
    if (!core) return false;
    std::lock_guard lock(core->mutex);
    return state_->loaded;
}

// ---- ConsentForm ----

void ConsentForm::show(FormCallback done) {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    const ConsentBehaviour b = core->consent;
    core->worker.after(b.latency, [self = core_, b, done = std::move(done)] {
        auto c = self.lock();
        if (!c) return;
        if (!b.showError.empty()) {
            if (done) done(FormError{2, b.showError});
            return;
        }
        {
            std::lock_guard l(c->mutex);
            ++c->formsShown;
            if (c->consentStatus == ConsentStatus::Required && b.userConsents)
                c->consentStatus = ConsentStatus::Obtained;
        }
        if (done) done(std::nullopt);
    });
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
    std::erase_if(core_->banners, [](const std::weak_ptr<AdState>& w) { return w.expired(); });
    core_->banners.push_back(state);
    return std::shared_ptr<BannerView>(new BannerView(state));
}

void AdMobSdk::loadFullScreen(AdFormat format, const std::string& adUnitId, LoadCallback done) {
    std::lock_guard lock(core_->mutex);
    core_->record(format, adUnitId);
    const UnitBehaviour b = core_->behaviourOf(format, adUnitId);
    const auto [fills, error] = answerOf(b, adUnitId, core_->reachable);
    const std::uint64_t id = core_->nextId++;
    core_->worker.after(b.latency, [self = std::weak_ptr<Core>(core_), format, adUnitId, fills, error, id,
                                    done = std::move(done)] {
        auto c = self.lock();
        if (!c || !done) return;
        if (!fills) {
            done(nullptr, AdError{kErrorNoFill, error});
            return;
        }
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
    const int token = core_->nextToken++;
    core_->appListeners[token] = std::move(listener);
    return token;
}

void AdMobSdk::removeAppStateListener(int token) {
    std::lock_guard lock(core_->mutex);
    core_->appListeners.erase(token);
}

void AdMobSdk::requestConsentInfoUpdate(const ConsentRequestParameters& parameters, FormCallback done) {
    std::lock_guard lock(core_->mutex);
    const ConsentBehaviour b = core_->consent;
    core_->worker.after(b.latency, [self = std::weak_ptr<Core>(core_), b, parameters, done = std::move(done)] {
        auto c = self.lock();
        if (!c) return;
        if (!b.updateError.empty()) {
            if (done) done(FormError{1, b.updateError});
            return;
        }
        const auto& debug = parameters.debugSettings;
        const bool listed = std::find(debug.testDeviceHashedIds.begin(), debug.testDeviceHashedIds.end(),
                                      b.deviceHashedId) != debug.testDeviceHashedIds.end();
        bool eea = b.inEea;
        if (listed && debug.geography == DebugGeography::Eea) eea = true;
        if (listed && debug.geography == DebugGeography::NotEea) eea = false;
        {
            std::lock_guard l(c->mutex);
            c->consentUpdated = true;
            c->consentInEea = eea;
            if (!eea)
                c->consentStatus = ConsentStatus::NotRequired;
            else if (c->consentStatus != ConsentStatus::Obtained)
                c->consentStatus = ConsentStatus::Required;
        }
        if (done) done(std::nullopt);
    });
}

ConsentStatus AdMobSdk::consentStatus() const {
    std::lock_guard lock(core_->mutex);
    return core_->consentStatus;
}

bool AdMobSdk::isConsentFormAvailable() const {
    std::lock_guard lock(core_->mutex);
    return core_->consentUpdated && core_->consent.formAvailable;
}

void AdMobSdk::loadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
    std::lock_guard lock(core_->mutex);
    const ConsentBehaviour b = core_->consent;
    const std::uint64_t id = core_->nextId++;
    core_->worker.after(b.latency, [self = std::weak_ptr<Core>(core_), b, id, done = std::move(done)] {
        if (!done) return;
        if (!b.loadError.empty()) return done(nullptr, FormError{3, b.loadError});
        if (!b.formAvailable) return done(nullptr, FormError{4, "No consent form is available."});
        done(std::shared_ptr<ConsentForm>(new ConsentForm(self, id)), std::nullopt);
    });
}

void AdMobSdk::setConsentBehaviour(ConsentBehaviour behaviour) {
    std::lock_guard lock(core_->mutex);
    core_->consent = std::move(behaviour);
}

ConsentBehaviour AdMobSdk::consentBehaviour() const {
    std::lock_guard lock(core_->mutex);
    return core_->consent;
}

int AdMobSdk::consentFormsShown() const {
    std::lock_guard lock(core_->mutex);
    return core_->formsShown;
}

void AdMobSdk::setBehaviour(AdFormat format, UnitBehaviour behaviour) {
    std::lock_guard lock(core_->mutex);
    core_->formatBehaviour[static_cast<std::size_t>(format)] = std::move(behaviour);
    // A format setting speaks for every unit of the format from now on.
    std::erase_if(core_->unitBehaviour, [format](const auto& kv) { return kv.first.first == format; });
}

void AdMobSdk::setUnitBehaviour(AdFormat format, const std::string& adUnitId, UnitBehaviour behaviour) {
    std::lock_guard lock(core_->mutex);
    core_->unitBehaviour[{format, adUnitId}] = std::move(behaviour);
}

UnitBehaviour AdMobSdk::behaviour(AdFormat format, const std::string& adUnitId) const {
    std::lock_guard lock(core_->mutex);
    return core_->behaviourOf(format, adUnitId);
}

void AdMobSdk::setAutoEnd(bool on) {
    std::lock_guard lock(core_->mutex);
    core_->autoEnd = on;
}

void AdMobSdk::setReachable(bool on) {
    std::lock_guard lock(core_->mutex);
    core_->reachable = on;
}

bool AdMobSdk::closeShownAd() {
    std::lock_guard lock(core_->mutex);
    if (core_->showing.empty()) return false;
    auto send = core_->end(core_->showing.back().ad->id, true);
    if (send) core_->worker.after(0.0, std::move(send));
    return true;
}

std::vector<LoadRecord> AdMobSdk::loads() const {
    std::lock_guard lock(core_->mutex);
    return {core_->loads.begin(), core_->loads.end()};
}

std::vector<ShownAd> AdMobSdk::onScreen() const {
    std::lock_guard lock(core_->mutex);
    std::vector<ShownAd> out;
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
    return core_->shows[static_cast<std::size_t>(format)];
}

ads::CallbackWorker& AdMobSdk::worker() { return core_->worker; }

void AdMobSdk::frameEnd() {
    const bool paused = engine_.service<engine::Application>().isPaused();
    {
        std::lock_guard lock(core_->mutex);
        core_->gameNow = engine_.time().time();
        core_->realNow = engine_.time().realtimeSinceStartup();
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
                        auto it = c->appListeners.find(token);
                        if (it == c->appListeners.end()) return;
                        call = it->second;
                    }
                    call(state);
                });
        }
    }
    core_->worker.frameEnd();
}

void AdMobSdk::shutdown() {
    core_->worker.shutdown();
    std::lock_guard lock(core_->mutex);
    core_->appListeners.clear();
    for (auto& s : core_->showing) s.ad->earned = nullptr;
    core_->showing.clear();
}

} // namespace platform::admob
