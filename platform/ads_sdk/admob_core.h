#pragma once
// The simulated AdMob network's state, shared by its source files; not part of the network's interface.
//
// Design: all state of the network (settings, ads, what is on screen) is one Core behind one mutex. A call
// takes the lock, changes the state and schedules its answer on the worker; an answer re-reads the state
// under the lock when it runs (an ad destroyed or reloaded meanwhile answers nothing) and calls the game
// without the lock held, so a callback may call straight back in.
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/load_log.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::admob::detail {

constexpr std::size_t kFormats = 5;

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
    Core(engine::Engine& e)
        : engine(e), worker(e, "AdMobSdk"), loads(e), random(e.config().seed ^ 0xad30b5eedull) {}

    engine::Engine& engine;
    ads::CallbackWorker worker;

    mutable std::mutex mutex;
    bool initialized = false;
    std::array<UnitBehaviour, kFormats> formatBehaviour{};
    std::map<std::pair<AdFormat, std::string>, UnitBehaviour> unitBehaviour;
    ads::LoadLog<LoadRecord> loads;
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
    engine::Random random; // the answers' spreads, apart from the game's draws
    AnswerObserver observer;

    // What `unit` of `format` answers to this request, its spreads drawn; callers hold the lock.
    UnitBehaviour draw(AdFormat format, const std::string& unit) { return behaviourOf(format, unit).drawn(random); }
    // Callers hold the lock.
    void tell(std::string_view request, AdFormat format, const std::string& unit, bool fill, double latency,
              Outcome outcome, double seconds) {
        if (observer) observer(NetworkAnswer{"admob", request, toString(format), unit, fill, latency, outcome, seconds});
    }

    // Callers hold the lock.
    UnitBehaviour behaviourOf(AdFormat format, const std::string& unit) const {
        auto it = unitBehaviour.find({format, unit});
        return it != unitBehaviour.end() ? it->second : formatBehaviour[static_cast<std::size_t>(format)];
    }
    void record(AdFormat format, const std::string& unit) { loads.add(LoadRecord{format, unit, gameNow, realNow}); }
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

} // namespace platform::admob::detail
