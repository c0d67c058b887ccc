// The driver's `ads` command: how each simulated ad network answers from now on, and what the ad side holds,
// shows and has asked for, so a script can set up a waterfall or a back-off and watch it from outside.
#include "app/driver.h"

#include "ads/ads_manager_is.h"
#include "ads/ads_mediator_manager_zr.h"
#include "ads/app_open_ad_manager.h"
#include "app/driver_json.h"
#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace app {

namespace {

namespace admob = platform::admob;
namespace is = platform::ironsource;
using detail::show;
using Json = nlohmann::ordered_json;

// The handler indexes this same array with the place `choice` returns, so names can be reordered
// here without changing a number elsewhere.
constexpr std::array<std::string_view, 2> kNetworks = {"ironsource", "admob"};
// The full list serves both networks. Every name must be one admob::parseAdFormat knows, because
// its result is dereferenced unchecked; ironSource's own parser turns down the formats it does not
// serve.
constexpr std::array<std::string_view, 5> kFormats = {"banner", "interstitial", "rewarded", "rewarded_interstitial",
                                                      "app_open"};
// `applied` dereferences what admob::parseOutcome makes of the chosen name, so a name may only be
// added here if that parser accepts it.
constexpr std::array<std::string_view, 3> kOutcomes = {"complete", "close_early", "fail_show"};
constexpr double kMaxLatency = 3600.0;
constexpr long long kMaxPaidMicros = 1'000'000'000'000LL; // a million dollars an impression

// The waterfall of `format` as the AdMob manager holds it (the simple banner's for banners); empty without one.
std::vector<std::string> waterfall(admob::AdFormat format, bool rect = false) {
    // Without a manager the list is empty, which `unitIndex` reports as null and a setting with
    // `unit` refuses.
    auto manager = ads::AdsMediatorManagerZR::instance();
    if (!manager) return {};
    switch (format) {
    // `rect` matters for banners alone, which have two separate lists; the other formats ignore
    // it.
    case admob::AdFormat::Banner: return rect ? manager->RectbannerAdUnitIds : manager->bannerAdUnitIds;
    case admob::AdFormat::Interstitial: return manager->interstitalAdUnitIds;
    case admob::AdFormat::Rewarded: return manager->rewardAdUnitIds;
    case admob::AdFormat::RewardedInterstitial: return manager->rewardInterstitialAdUnitIds;
    // App open has one id, so its waterfall is a list of one and its only place is 0. The manager
    // check above comes first, so this list too is empty while no AdMob manager exists.
    case admob::AdFormat::AppOpen: return {ads::AppOpenAdManager::Instance().ID_ANDROID};
    }
    return {};
}

// The place of `unitId` in its waterfall, or null (an id no list names). Ids themselves are never shown.
Json unitIndex(admob::AdFormat format, const std::string& unitId) {
    // Banners are searched in the simple list first, then in the rectangular one. The result does
    // not tell which list matched: the third id of either gives 2.
    for (bool rect : {false, true}) {
        const auto list = waterfall(format, rect);
        if (const auto it = std::find(list.begin(), list.end(), unitId); it != list.end())
            return static_cast<long long>(it - list.begin());
        // Other formats have a single list, so a second pass would only search it again.
        if (format != admob::AdFormat::Banner) break;
    }
    return nullptr;
}

// The keys are the command's own field names, so the reply to a setting shows the whole behaviour
// now in force, including the values the request left alone.
Json behaviourJson(const admob::UnitBehaviour& b) {
    return {{"fill", b.fill}, {"latency", b.latency}, {"outcome", admob::toString(b.outcome)}, {"paid", b.paidMicros}};
}

// The fields of a setting over `base`; checked before anything is set.
admob::UnitBehaviour applied(const Request& request, admob::UnitBehaviour base) {
    // The outer test asks whether the field was given, not whether it is true, so an explicit
    // false is honoured. Fields left out keep the value in `base`: {"fill": false} over a latency
    // of 2 gives no fill and still a latency of 2.
    if (auto fill = request.fields().boolean("fill")) base.fill = *fill;
    base.latency = request.number("latency", base.latency, 0.0, kMaxLatency);
    if (request.has("outcome"))
        base.outcome = *admob::parseOutcome(kOutcomes[request.fields().choice("outcome", kOutcomes)]);
    base.paidMicros = request.integer("paid", base.paidMicros, 0, kMaxPaidMicros);
    return base;
}

// The ironSource rows and the app open row are present on every call; the other AdMob rows exist
// only while there is a manager, one for each handler state it reports.
Json handlers(engine::Engine& engine) {
    Json out = Json::array();
    auto& ironSource = engine.service<is::IronSourceSdk>();
    out.push_back({{"network", "ironsource"}, {"format", "interstitial"}, {"ready", ironSource.isInterstitialReady()}});
    out.push_back({{"network", "ironsource"}, {"format", "rewarded"}, {"ready", ironSource.isRewardedVideoAvailable()}});
    if (auto manager = ads::AdsMediatorManagerZR::instance())
        for (const auto& h : manager->handlerStates())
            out.push_back({{"network", "admob"}, {"format", h.format}, {"index", h.index}, {"object", h.object},
                           {"enabled", h.enabled}, {"ready", h.ready}});
    const auto& appOpen = ads::AppOpenAdManager::Instance();
    out.push_back({{"network", "admob"}, {"format", "app_open"}, {"ready", appOpen.IsAdAvailable()},
                   {"requesting", appOpen.isRequesting}, {"showing", appOpen.isShowingAd}});
    return out;
}

// Full-screen ads carry `remaining`; banners have size and position instead.
Json onScreen(engine::Engine& engine) {
    Json out = Json::array();
    for (const auto& ad : engine.service<is::IronSourceSdk>().onScreen())
        out.push_back({{"network", "ironsource"}, {"format", is::toString(ad.format)}, {"remaining", ad.remaining}});
    auto& network = engine.service<admob::AdMobSdk>();
    for (const auto& ad : network.onScreen())
        out.push_back({{"network", "admob"}, {"format", admob::toString(ad.format)},
                       {"unit", unitIndex(ad.format, ad.adUnitId)}, {"remaining", ad.remaining}});
    for (const auto& banner : network.visibleBanners()) {
        const bool rect = banner.size.kind == admob::AdSize::Kind::MediumRectangle;
        // The banner's size picks the list to search, so its index belongs to the list named by
        // `format`. `unitIndex` would try the simple list first, whatever the size.
        const auto list = waterfall(admob::AdFormat::Banner, rect);
        const auto it = std::find(list.begin(), list.end(), banner.adUnitId);
        out.push_back({{"network", "admob"},
                       {"format", rect ? "rect_banner" : "banner"},
                       {"unit", it == list.end() ? Json(nullptr) : Json(static_cast<long long>(it - list.begin()))},
                       {"size", admob::toString(banner.size.kind)},
                       {"position", admob::toString(banner.position)}});
    }
    return out;
}

// Full-screen ads shown so far, per network and format.
Json shows(engine::Engine& engine) {
    // Starts as JSON null; the first use of [] with a key turns it, and each network's entry, into
    // an object.
    Json out;
    auto& ironSource = engine.service<is::IronSourceSdk>();
    for (auto f : {is::AdFormat::Interstitial, is::AdFormat::Rewarded})
        out["ironsource"][std::string(is::toString(f))] = ironSource.shows(f);
    auto& network = engine.service<admob::AdMobSdk>();
    for (auto f : {admob::AdFormat::Interstitial, admob::AdFormat::Rewarded, admob::AdFormat::RewardedInterstitial,
                   admob::AdFormat::AppOpen})
        out["admob"][std::string(admob::toString(f))] = network.shows(f);
    return out;
}

// Every load so far from both networks in the order of game time; `since` and the page bound as elsewhere.
void loads(engine::Engine& engine, std::size_t since, Reply& reply) {
    struct Entry {
        double gameTime, realTime;
        Json json;
    };
    // Both networks are gathered in full before paging, since a page can only be cut once the
    // merged order is known.
    std::vector<Entry> all;
    for (const auto& l : engine.service<is::IronSourceSdk>().loads()) {
        // An ironSource format has one unit, so there is no waterfall place to give and `unit` is
        // null.
        Json j{{"network", "ironsource"}, {"format", is::toString(l.format)}, {"unit", nullptr}, {"time", l.gameTime}};
        if (!l.byGame) j["byNetwork"] = true; // the network's own reload of a rewarded video
        all.push_back({l.gameTime, l.realTime, std::move(j)});
    }
    for (const auto& l : engine.service<admob::AdMobSdk>().loads())
        all.push_back({l.gameTime, l.realTime,
                       Json{{"network", "admob"}, {"format", admob::toString(l.format)},
                            {"unit", unitIndex(l.format, l.adUnitId)}, {"time", l.gameTime}}});
    // The key is real time, while each row shows game time. The stable sort keeps ironSource's
    // rows ahead of AdMob's at equal times, and leaves ties within one network in recorded order.
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.realTime < b.realTime; });
    // Clamping `since` first keeps the addition below from overflowing on a huge value. With 10
    // loads and a `since` of 25, both bounds become 10: the page is empty and `next` is 10.
    const std::size_t first = std::min(since, all.size());
    const std::size_t last = std::min(all.size(), first + Driver::kMaxEntriesPerReply);
    Json out = Json::array();
    for (std::size_t i = first; i < last; ++i) out.push_back(std::move(all[i].json));
    reply["loads"] = std::move(out);
    reply["next"] = last;
}

} // namespace

void Driver::addAdsCommands() {
    addCommand("ads", {"network", "format", "fill", "latency", "outcome", "paid", "unit", "since"},
               [this](const Request& request, Reply& reply) {
        // One command, two modes: any of these four fields makes the request a setting, and
        // without them it reads the state.
        const bool setting = request.has("fill") || request.has("latency") || request.has("outcome") ||
                             request.has("paid");
        if (!setting) {
            // Fields that only narrow a setting are refused in a read, so a script does not take
            // the full state for a filtered one.
            for (const char* field : {"network", "format", "unit"})
                if (request.has(field))
                    request.fail(std::string(field) + " goes with a setting (fill, latency, outcome or paid)");
            reply["handlers"] = handlers(engine_);
            reply["onScreen"] = onScreen(engine_);
            reply["shows"] = shows(engine_);
            loads(engine_, static_cast<std::size_t>(request.integer("since", 0, 0, LLONG_MAX)), reply);
            return;
        }
        if (request.has("since")) request.fail("since goes with reading the state, not with a setting");
        // The code below relies on `fail` not returning: it goes on to use the fields and
        // optionals these checks guard.
        if (!request.has("network")) request.fail("a setting needs network (\"ironsource\" or \"admob\")");
        if (!request.has("format")) request.fail("a setting needs format");
        const std::string_view network = kNetworks[request.fields().choice("network", kNetworks)];
        const std::string_view format = kFormats[request.fields().choice("format", kFormats)];

        if (network == "ironsource") {
            if (request.has("unit")) request.fail("unit narrows an AdMob setting; ironSource has one unit a format");
            const auto f = is::parseAdFormat(format);
            if (!f) request.fail("ironSource serves interstitial and rewarded only, got " + show(request.field("format")));
            auto& sdk = engine_.service<is::IronSourceSdk>();
            // Read, merge, write back: `applied` works on a copy and throws on a bad field before
            // setBehaviour is reached, so a refused request leaves the old behaviour whole.
            const admob::UnitBehaviour b = applied(request, sdk.behaviour(*f));
            sdk.setBehaviour(*f, b);
            reply["network"] = network;
            reply["format"] = format;
            reply.update(behaviourJson(b));
            return;
        }

        const admob::AdFormat f = *admob::parseAdFormat(format);
        auto& sdk = engine_.service<admob::AdMobSdk>();
        // Stays empty unless `unit` was given, and later decides whether one unit or the whole
        // format is set.
        std::optional<long long> unit;
        std::string unitId;
        if (request.has("unit")) {
            // For banners this is the simple banner's list, so `unit` cannot pick a rectangular
            // banner, although reading the state shows places in that list too.
            const auto list = waterfall(f);
            // Must come before the range is worked out: an empty list would give an upper bound of
            // -1. A list of three allows 0 to 2.
            if (list.empty()) request.fail("unit needs the AdMob manager, and none is loaded");
            unit = request.integer("unit", 0, static_cast<long long>(list.size()) - 1);
            unitId = list[static_cast<std::size_t>(*unit)];
        }
        // Fields left out are filled from the behaviour looked up for this format and unit id.
        const admob::UnitBehaviour b = applied(request, sdk.behaviour(f, unitId));
        if (unit) sdk.setUnitBehaviour(f, unitId, b);
        else sdk.setBehaviour(f, b);
        reply["network"] = network;
        reply["format"] = format;
        if (unit) reply["unit"] = *unit;
        reply.update(behaviourJson(b));
    });
}

} // namespace app
