// Design: as the other network, all state is one Core behind one mutex. A call takes the lock, changes the
// state and schedules its answer on the worker; an answer re-reads the state under the lock when it runs (a
// load replaced meanwhile answers nothing) and calls the game without the lock held, so a handler may call
// straight back in. Log lines are posted: the log is the main thread's.
#include "platform/ads_sdk/ironsource_sdk.h"

#include "platform/ads_sdk/load_log.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::ironsource {

namespace {
// Replaces a load's own error text when the network is unreachable; startInterstitial chooses
// between the two.
const std::string kNetworkError = "Network error.";

// Exactly nine characters, each 0-9 or a-f. A capital A or a tenth character is enough to refuse
// the key.
bool validAppKey(const std::string& key) {
    return key.size() == 9 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
} // namespace

std::string_view toString(AdUnit unit) {
    switch (unit) {
    case AdUnit::RewardedVideo: return "rewarded_video";
    case AdUnit::Interstitial: return "interstitial";
    case AdUnit::Banner: return "banner";
    case AdUnit::Offerwall: return "offerwall";
    }
    // Reached only by a value outside the enumerators; the switch returns for each named one.
    return "interstitial";
}

std::string_view toString(AdFormat format) {
    return format == AdFormat::Interstitial ? "interstitial" : "rewarded";
}

// The inverse of toString(AdFormat). The match is exact and case-sensitive, so "Rewarded" gives
// nullopt.
std::optional<AdFormat> parseAdFormat(std::string_view text) {
    if (text == "interstitial") return AdFormat::Interstitial;
    if (text == "rewarded") return AdFormat::Rewarded;
    return std::nullopt;
}

namespace detail {

// A slot goes from Empty to Loading, then to Ready on a fill or back to Empty on a failure.
// Showing an ad empties it again.
enum class Slot { Empty, Loading, Ready };

// The ad on screen. Its length and outcome are fixed when it is shown, so a later setBehaviour
// does not change how it ends.
struct Showing {
    std::uint64_t id = 0;
    AdFormat format = AdFormat::Interstitial;
    std::string placement;
    double shownAt = 0.0;
    double seconds = 0.0;
    Outcome outcome = Outcome::Complete;
};

// Worker tasks hold only a weak pointer to this and lock it when they run, so a task still queued
// when the SDK goes away does nothing and does not keep the state alive.
struct Core : std::enable_shared_from_this<Core> {
    explicit Core(engine::Engine& e)
        : engine(e), worker(e, "IronSourceSdk"), loads(e), random(e.config().seed ^ 0x150a5eedull) {}

    engine::Engine& engine;
    ads::CallbackWorker worker;

    mutable std::mutex mutex;
    std::map<std::string, std::string> meta;
    std::string appKey;
    // Set only once a valid key is given, so an init with a refused key may be tried again.
    bool initRequested = false;
    bool initialized = false;
    bool adQuality = false;
    bool rewardedUnit = false;
    InterstitialEvents inter;
    RewardedVideoEvents rewarded;
    std::function<void(std::shared_ptr<const ImpressionData>)> impression;
    std::function<void()> initCompleted;
    // Indexed by index(): 0 is interstitial, 1 is rewarded, as in `shows`.
    std::array<UnitBehaviour, 2> behaviour{};
    NetworkSettings settings;
    Slot interSlot = Slot::Empty;
    Slot rewardedSlot = Slot::Empty;
    // A flag, not a count: several loads asked for during start-up become one when it completes.
    bool interDeferred = false;
    // Raised by each load started. An answer carries the number it was started with and is dropped
    // if the field has moved on.
    std::uint64_t interGen = 0;
    std::uint64_t rewardedGen = 0;
    // The last availability told to the game. Empty until the first report, so even a first
    // "false" is sent.
    std::optional<bool> reportedAvailability;
    // One for both formats: an interstitial on screen blocks a rewarded video and the other way
    // round.
    std::optional<Showing> showing;
    ads::LoadLog<LoadRecord> loads;
    std::array<int, 2> shows{};
    bool autoEnd = true;
    bool reachable = true;
    engine::Random random; // the answers' spreads, apart from the game's draws
    admob::AnswerObserver observer;
    // The observer runs inside the call, with the lock held. It must not call back into the SDK,
    // because the mutex is not recursive.
    void tell(std::string_view request, AdFormat format, bool fill, double latency, Outcome outcome, double seconds) {
        if (observer)
            observer(admob::NetworkAnswer{"ironsource", request, toString(format), {}, fill, latency, outcome, seconds});
    }
    bool paused = false;
    int testSuites = 0;
    // Copies of the engine's clocks, refreshed in frameEnd, so that worker tasks need not read the
    // main thread's clocks. They move once a frame, and an ad's time on screen is measured in
    // those steps.
    double gameNow = 0.0;
    double realNow = 0.0;
    // Ids are not reused, which lets a late end timer be told apart from the ad now showing.
    std::uint64_t nextId = 1;

    static std::size_t index(AdFormat f) { return f == AdFormat::Interstitial ? 0 : 1; }
    std::weak_ptr<Core> weak() { return weak_from_this(); }

    // All below: callers hold the lock.
    void record(AdFormat format, bool byGame) { loads.add(LoadRecord{format, byGame, gameNow, realNow}); }

    void logLater(engine::LogLevel level, std::string text) {
        engine.post([&log = engine.log(), level, text = std::move(text)] { log.write(level, text); });
    }

    // Runs `fire` on the worker with the listeners as they are then.
    template <class Events>
    void event(Events Core::*listeners, double delay, std::function<void(const Events&)> fire) {
        // The pointer to member picks the listener set when the task runs, so handlers replaced
        // after scheduling but before delivery are the ones called.
        worker.after(delay, [self = weak(), listeners, fire = std::move(fire)] {
            auto c = self.lock();
            if (!c) return;
            Events events;
            {
                // The handlers are copied under the lock and called after it is released. The copy
                // also keeps a handler alive if it replaces the listeners while running.
                std::lock_guard l(c->mutex);
                events = (*c).*listeners;
            }
            fire(events);
        });
    }
    void interEvent(double delay, std::function<void(const InterstitialEvents&)> fire) {
        event(&Core::inter, delay, std::move(fire));
    }
    void rewardedEvent(double delay, std::function<void(const RewardedVideoEvents&)> fire) {
        event(&Core::rewarded, delay, std::move(fire));
    }

    // Sends changes only. If the first load fails the game hears "false"; failed retries after it
    // stay silent until a fill gives "true".
    void reportAvailability(bool available) {
        if (reportedAvailability == available) return;
        reportedAvailability = available;
        rewardedEvent(0.0, [available](const RewardedVideoEvents& e) {
            if (e.availabilityChanged) e.availabilityChanged(available);
        });
    }

    // Starts without looking at the slot, so callers make sure that no load is running.
    void startInterstitial() {
        interSlot = Slot::Loading;
        const std::uint64_t gen = ++interGen;
        // The answer is settled here, when the load starts; changing the behaviour or the
        // reachability while it is in flight does not alter it.
        const UnitBehaviour b = behaviour[0].drawn(random);
        const bool fills = b.fill && reachable;
        const std::string error = reachable ? b.error : kNetworkError;
        tell("load", AdFormat::Interstitial, fills, b.latency, b.outcome, 0.0);
        worker.after(b.latency, [self = weak(), gen, fills, error] {
            auto c = self.lock();
            if (!c) return;
            InterstitialEvents events;
            {
                std::lock_guard l(c->mutex);
                // A newer load owns the slot now, so this answer must neither change it nor reach
                // the game.
                if (c->interGen != gen) return;
                c->interSlot = fills ? Slot::Ready : Slot::Empty;
                events = c->inter;
            }
            if (fills && events.ready) events.ready();
            if (!fills && events.loadFailed) events.loadFailed(IronSourceError{kErrorNoFill, error});
        });
    }

    // A request by the game is recorded even when the guard below ignores it. The network's own
    // reload is recorded only when it really starts.
    void startRewarded(bool byGame) {
        if (byGame) record(AdFormat::Rewarded, true);
        if (rewardedSlot != Slot::Empty || !initialized) return; // one at a time; init starts the first
        if (!byGame) record(AdFormat::Rewarded, false);
        rewardedSlot = Slot::Loading;
        const std::uint64_t gen = ++rewardedGen;
        const UnitBehaviour b = behaviour[1].drawn(random);
        const bool fills = b.fill && reachable;
        tell("load", AdFormat::Rewarded, fills, b.latency, b.outcome, 0.0);
        // The whole answer can run under the lock because reportAvailability only schedules its
        // event and calls no handler here.
        worker.after(b.latency, [self = weak(), gen, fills] {
            auto c = self.lock();
            if (!c) return;
            std::lock_guard l(c->mutex);
            if (c->rewardedGen != gen) return;
            c->rewardedSlot = fills ? Slot::Ready : Slot::Empty;
            c->reportAvailability(fills);
            if (!fills) c->scheduleRewardedRetry();
        });
    }

    // Ties the retry to the load that failed. If load 3 fails and the game starts load 4 before
    // the delay is over, this timer finds 4 instead of 3 and stops. Load 4 schedules its own retry
    // if it fails, so retries do not pile up.
    void scheduleRewardedRetry() {
        const std::uint64_t gen = rewardedGen;
        worker.after(settings.rewardedAutoRetrySeconds, [self = weak(), gen] {
            auto c = self.lock();
            if (!c) return;
            std::lock_guard l(c->mutex);
            if (c->rewardedGen == gen && c->rewardedSlot == Slot::Empty) c->startRewarded(false);
        });
    }

    // The report is built at show time, with the serving network set then; the listener is looked
    // up at delivery. With zero or negative micros the listener still gets a call, with null data.
    void fireImpression(AdFormat format, const std::string& placement, std::int64_t micros) {
        std::shared_ptr<const ImpressionData> data;
        if (micros > 0) {
            auto d = std::make_shared<ImpressionData>();
            d->adUnit = std::string(toString(format == AdFormat::Interstitial ? AdUnit::Interstitial : AdUnit::RewardedVideo));
            d->adNetwork = settings.servingNetwork;
            d->instanceName = "Bidding";
            d->placement = placement;
            // Millionths to whole units: 2500 micros become 0.0025.
            d->revenue = static_cast<double>(micros) / 1'000'000.0;
            data = std::move(d);
        }
        worker.after(0.0, [self = weak(), data] {
            auto c = self.lock();
            if (!c) return;
            std::function<void(std::shared_ptr<const ImpressionData>)> listener;
            {
                std::lock_guard l(c->mutex);
                listener = c->impression;
            }
            if (listener) listener(data);
        });
    }

    // Takes the ad off screen and sends its ending.
    void end(std::uint64_t id, bool byPlayer) {
        // The end timer and the close button can both reach the same ad. If the player closed ad 5
        // and ad 6 is up when the timer for 5 fires, the ids differ and ad 6 stays.
        if (!showing || showing->id != id) return;
        // Copied first, because the reset destroys the original and the fields are still needed
        // below.
        const Showing s = *showing;
        showing.reset();
        // A close by the player is judged by elapsed real time, not by the drawn outcome. A
        // 15-second ad shown at 100 is complete if closed at 115 but not at 112. The timer goes by
        // the outcome alone.
        const bool complete = byPlayer ? realNow - s.shownAt >= s.seconds : s.outcome == Outcome::Complete;
        if (s.format == AdFormat::Interstitial) {
            interEvent(0.0, [](const InterstitialEvents& e) {
                if (e.closed) e.closed();
            });
            return;
        }
        // One task sends the whole ending, so the order is fixed: ended, rewarded, closed. A video
        // left early sends only closed and gives no reward.
        rewardedEvent(0.0, [complete, placement = s.placement](const RewardedVideoEvents& e) {
            if (complete) {
                if (e.ended) e.ended();
                if (e.rewarded) e.rewarded(Placement{placement.empty() ? "DefaultRewardedVideo" : placement});
            }
            if (e.closed) e.closed();
        });
        // Does nothing if the game already loaded the next video while this one was on screen, as
        // the slot is then no longer Empty.
        startRewarded(false); // the network reloads rewarded videos by itself
    }

    void show(AdFormat format, const std::string& placement) {
        // Sends the refusal through the format's own event set. The error is captured by value
        // because the event runs after show has returned.
        auto fail = [&](std::string text) {
            const IronSourceError error{kErrorShow, std::move(text)};
            if (format == AdFormat::Interstitial)
                interEvent(0.0, [error](const InterstitialEvents& e) {
                    if (e.showFailed) e.showFailed(error);
                });
            else
                rewardedEvent(0.0, [error](const RewardedVideoEvents& e) {
                    if (e.showFailed) e.showFailed(error);
                });
        };
        Slot& slot = format == AdFormat::Interstitial ? interSlot : rewardedSlot;
        // These two refusals come before the slot is emptied, so a loaded ad refused because
        // another is on screen stays Ready for a later show.
        if (slot != Slot::Ready) return fail("No ads to show.");
        if (showing) return fail("Another ad is already on screen.");
        slot = Slot::Empty; // an ad is shown once, whether or not it shows
        // Also makes the next fill count as a change; without it the game would not hear "true"
        // again.
        if (format == AdFormat::Rewarded) reportAvailability(false);
        // A separate draw from the one made at load time; only the outcome, length and payment are
        // used here.
        const UnitBehaviour b = behaviour[index(format)].drawn(random);
        tell("show", format, true, 0.0, b.outcome, b.showSeconds);
        // The loaded ad is already used up here, but it gets no id, is not counted as shown and
        // pays no impression.
        if (b.outcome == Outcome::FailShow) return fail("The ad failed to show.");
        const std::uint64_t id = nextId++;
        showing = Showing{id, format, placement, realNow, b.showSeconds, b.outcome};
        ++shows[index(format)];
        if (format == AdFormat::Interstitial)
            interEvent(0.0, [](const InterstitialEvents& e) {
                if (e.opened) e.opened();
                if (e.showSucceeded) e.showSucceeded();
            });
        else
            rewardedEvent(0.0, [](const RewardedVideoEvents& e) {
                if (e.opened) e.opened();
                if (e.started) e.started();
            });
        fireImpression(format, placement, b.paidMicros);
        // Read once, at show time. Turning autoEnd off later does not cancel a timer already set,
        // and turning it on later does not add one to the ad on screen.
        if (autoEnd)
            worker.after(b.showSeconds, [self = weak(), id] {
                auto c = self.lock();
                if (!c) return;
                std::lock_guard l(c->mutex);
                c->end(id, false);
            });
    }
};

} // namespace detail

using detail::Core;
using detail::Slot;

// Core has to be owned by a shared_ptr, or weak_from_this would give its tasks an empty pointer.
IronSourceSdk::IronSourceSdk(engine::Engine& engine) : engine_(engine), core_(std::make_shared<Core>(engine)) {
    core_->reachable = !engine.config().offline;
}

// Stops the worker and drops the listeners while Core still exists, even if nobody called shutdown
// before.
IronSourceSdk::~IronSourceSdk() { shutdown(); }

void IronSourceSdk::setMetaData(const std::string& key, const std::string& value) {
    std::lock_guard lock(core_->mutex);
    core_->meta[key] = value;
}

// An unset key and a key set to an empty string look the same to the caller.
std::string IronSourceSdk::metaData(const std::string& key) const {
    std::lock_guard lock(core_->mutex);
    auto it = core_->meta.find(key);
    return it == core_->meta.end() ? std::string() : it->second;
}

void IronSourceSdk::init(const std::string& appKey, const std::vector<AdUnit>& units) {
    std::lock_guard lock(core_->mutex);
    const bool rewardedUnit = std::find(units.begin(), units.end(), AdUnit::RewardedVideo) != units.end();
    // The key passed to a repeated init is not looked at; the first valid one stays.
    if (core_->initRequested) {
        // A second init only adds units, as the network's own does.
        if (rewardedUnit && !core_->rewardedUnit) {
            core_->rewardedUnit = true;
            // While start-up is still running the flag alone is enough, since the start-up task
            // reads it when it finishes.
            if (core_->initialized) core_->startRewarded(false);
        }
        return;
    }
    // Kept even if the check below refuses it, so maskedAppKey shows what was given.
    core_->appKey = appKey;
    if (!validAppKey(appKey)) {
        core_->logLater(engine::LogLevel::Error,
                        "IronSourceSdk: the application key is not 9 lowercase hexadecimal characters; the "
                        "network stays uninitialised");
        return;
    }
    core_->initRequested = true;
    core_->rewardedUnit = rewardedUnit;
    core_->worker.after(core_->settings.initSeconds, [self = core_->weak()] {
        auto c = self.lock();
        if (!c) return;
        std::function<void()> done;
        {
            std::lock_guard l(c->mutex);
            // Must come before the loads below: startRewarded returns at once while this is false.
            c->initialized = true;
            if (c->interDeferred) {
                c->interDeferred = false;
                c->startInterstitial();
            }
            if (c->rewardedUnit) c->startRewarded(false);
            // Copied under the lock and called after it, so the listener may load or show straight
            // away.
            done = c->initCompleted;
        }
        if (done) done();
    });
}

bool IronSourceSdk::initialized() const {
    std::lock_guard lock(core_->mutex);
    return core_->initialized;
}

// Independent of init. A later call with a malformed key turns the flag back off.
void IronSourceSdk::initAdQuality(const std::string& appKey) {
    std::lock_guard lock(core_->mutex);
    core_->adQuality = validAppKey(appKey);
}

bool IronSourceSdk::adQualityInitialized() const {
    std::lock_guard lock(core_->mutex);
    return core_->adQuality;
}

void IronSourceSdk::setInterstitialEvents(InterstitialEvents events) {
    std::lock_guard lock(core_->mutex);
    core_->inter = std::move(events);
}

void IronSourceSdk::setRewardedVideoEvents(RewardedVideoEvents events) {
    std::lock_guard lock(core_->mutex);
    core_->rewarded = std::move(events);
}

void IronSourceSdk::setImpressionDataListener(std::function<void(std::shared_ptr<const ImpressionData>)> listener) {
    std::lock_guard lock(core_->mutex);
    core_->impression = std::move(listener);
}

void IronSourceSdk::setInitializationCompletedListener(std::function<void()> listener) {
    std::lock_guard lock(core_->mutex);
    core_->initCompleted = std::move(listener);
}

// Each request is recorded first, whatever becomes of it. Only an Empty slot on an initialised
// network starts a new load.
void IronSourceSdk::loadInterstitial() {
    std::lock_guard lock(core_->mutex);
    core_->record(AdFormat::Interstitial, true);
    if (!core_->initialized) {
        if (core_->initRequested) {
            core_->interDeferred = true; // loads asked for during start-up begin when it completes
            return;
        }
        core_->interEvent(0.0, [](const InterstitialEvents& e) {
            if (e.loadFailed) e.loadFailed(IronSourceError{kErrorNotInitialised, "The network is not initialised."});
        });
        return;
    }
    // The load already running answers for this request too, with a single event.
    if (core_->interSlot == Slot::Loading) return;
    if (core_->interSlot == Slot::Ready) {
        // The ad held is still good, so the game gets another ready event and no new load is made.
        core_->interEvent(0.0, [](const InterstitialEvents& e) {
            if (e.ready) e.ready();
        });
        return;
    }
    core_->startInterstitial();
}

// True does not promise a successful show: another ad may be on screen, or the drawn outcome may
// be a failed show.
bool IronSourceSdk::isInterstitialReady() const {
    std::lock_guard lock(core_->mutex);
    return core_->interSlot == Slot::Ready;
}

void IronSourceSdk::showInterstitial(const std::string& placement) {
    std::lock_guard lock(core_->mutex);
    core_->show(AdFormat::Interstitial, placement);
}

// Before initialisation, or with a video loading or held, this only leaves a record; no event
// answers it.
void IronSourceSdk::loadRewardedVideo() {
    std::lock_guard lock(core_->mutex);
    core_->startRewarded(true);
}

bool IronSourceSdk::isRewardedVideoAvailable() const {
    std::lock_guard lock(core_->mutex);
    return core_->rewardedSlot == Slot::Ready;
}

void IronSourceSdk::showRewardedVideo(const std::string& placement) {
    std::lock_guard lock(core_->mutex);
    core_->show(AdFormat::Rewarded, placement);
}

// Only stores the flag. Loads, retries and the countdown of a shown ad do not look at it.
void IronSourceSdk::onApplicationPause(bool paused) {
    std::lock_guard lock(core_->mutex);
    core_->paused = paused;
}

bool IronSourceSdk::paused() const {
    std::lock_guard lock(core_->mutex);
    return core_->paused;
}

void IronSourceSdk::launchTestSuite() {
    std::lock_guard lock(core_->mutex);
    auto it = core_->meta.find("is_test_suite");
    // The value must be exactly "enable". The map is searched with find so that asking does not
    // create the entry.
    if (it == core_->meta.end() || it->second != "enable" || !core_->initialized) {
        core_->logLater(engine::LogLevel::Error, "IronSourceSdk: the test suite needs the meta data "
                                                 "is_test_suite=enable and an initialised network");
        return;
    }
    ++core_->testSuites;
}

int IronSourceSdk::testSuiteLaunches() const {
    std::lock_guard lock(core_->mutex);
    return core_->testSuites;
}

// Counts from the next load or show; a load in flight keeps the answer it has drawn.
void IronSourceSdk::setBehaviour(AdFormat format, UnitBehaviour behaviour) {
    std::lock_guard lock(core_->mutex);
    core_->behaviour[Core::index(format)] = std::move(behaviour);
}

UnitBehaviour IronSourceSdk::behaviour(AdFormat format) const {
    std::lock_guard lock(core_->mutex);
    return core_->behaviour[Core::index(format)];
}

// Delays are read when a timer is set, so a retry already waiting keeps its old delay.
void IronSourceSdk::setSettings(NetworkSettings settings) {
    std::lock_guard lock(core_->mutex);
    core_->settings = std::move(settings);
}

NetworkSettings IronSourceSdk::settings() const {
    std::lock_guard lock(core_->mutex);
    return core_->settings;
}

void IronSourceSdk::setAutoEnd(bool on) {
    std::lock_guard lock(core_->mutex);
    core_->autoEnd = on;
}

bool IronSourceSdk::autoEnd() const {
    std::lock_guard lock(core_->mutex);
    return core_->autoEnd;
}

void IronSourceSdk::setAnswerObserver(admob::AnswerObserver observer) {
    std::lock_guard lock(core_->mutex);
    core_->observer = std::move(observer);
}

// Does not touch an ad already held: it can still be shown while unreachable.
void IronSourceSdk::setReachable(bool on) {
    std::lock_guard lock(core_->mutex);
    core_->reachable = on;
}

// `outside` is made before the lock is taken and lives until after it is released, so it spans the
// whole close.
bool IronSourceSdk::closeShownAd() {
    const auto outside = engine_.fromOutside(
        [] { return engine::OutsideEvent{engine::OutsideEvent::Kind::AdClose, "ironsource"}; });
    std::lock_guard lock(core_->mutex);
    if (!core_->showing) return false;
    // The id comes from the ad showing under this same lock, so end cannot take it for a stale
    // one.
    core_->end(core_->showing->id, true);
    return true;
}

// Returns a copy, since worker tasks may add records as soon as the lock is released.
std::vector<LoadRecord> IronSourceSdk::loads() const {
    std::lock_guard lock(core_->mutex);
    return core_->loads.all();
}

std::vector<ShownAd> IronSourceSdk::onScreen() const {
    std::lock_guard lock(core_->mutex);
    std::vector<ShownAd> out;
    // Holds one entry or none. A 15-second ad shown at 100 has 11 left at 104. With autoEnd off it
    // can outstay its countdown, and the remainder then stops at 0.
    if (const auto& s = core_->showing)
        out.push_back({s->id, s->format, s->placement, std::max(0.0, s->seconds - (core_->realNow - s->shownAt))});
    return out;
}

// Counts ads that reached the screen; refused and failed shows are left out.
int IronSourceSdk::shows(AdFormat format) const {
    std::lock_guard lock(core_->mutex);
    return core_->shows[Core::index(format)];
}

std::string IronSourceSdk::maskedAppKey() const {
    std::lock_guard lock(core_->mutex);
    const std::string& key = core_->appKey;
    // Nine characters give seven stars and the last two. A key of two or fewer is masked whole,
    // which also keeps the unsigned subtraction below from wrapping.
    if (key.size() <= 2) return std::string(key.size(), '*');
    return std::string(key.size() - 2, '*') + key.substr(key.size() - 2);
}

// Returned without the lock; the reference is good only while this object lives.
ads::CallbackWorker& IronSourceSdk::worker() { return core_->worker; }

// The clocks are brought up to date before the worker's turn, and the lock is released in between
// because the worker's tasks take it themselves.
void IronSourceSdk::frameEnd() {
    {
        std::lock_guard lock(core_->mutex);
        core_->gameNow = engine_.time().time();
        core_->realNow = engine_.time().realtimeSinceStartup();
    }
    core_->worker.frameEnd();
}

void IronSourceSdk::shutdown() {
    // Must run before the lock is taken: a task still running may need the mutex to finish.
    core_->worker.shutdown();
    // The handlers hold the game's captures; they go here, on the main thread, once the worker is gone.
    std::lock_guard lock(core_->mutex);
    core_->inter = {};
    core_->rewarded = {};
    core_->impression = nullptr;
    core_->initCompleted = nullptr;
    // Dropped without going through end, so an ad on screen at shutdown sends no closed event and
    // starts no reload.
    core_->showing.reset();
}

} // namespace platform::ironsource
