// The driver's device side: on-screen controls and keys, opened addresses, toasts, device facts (the store's
// review answer among them), going to the background and back.
#include "app/driver.h"

#include "app/driver_json.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "engine/input.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"
#include "platform/analytics_sdk/recorder.h"
#include "platform/device/toast.h"
#include "platform/store/store_review.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>

namespace app {

namespace {

using detail::show;

std::string inputName(const Request& request, const std::string& field) {
    std::string name = request.string(field);
    if (name.empty()) throw CommandError("input: " + field + " must not be empty");
    return name;
}

std::optional<bool> flag(const Request& request, std::string_view field) { return request.fields().boolean(field); }

} // namespace

void Driver::addDeviceCommands() {
    // Presses and holds take effect at the next frame, so the frame after this command is the one that
    // sees a press as "down" (see engine/input.h).
    addCommand("input", {"button", "key", "axis", "value", "held"}, [this](const Request& request, Reply&) {
        const std::string what = request.oneOf({"button", "key", "axis"});
        const std::string name = inputName(request, what);
        auto& input = engine_.service<engine::Input>();
        if (what == "axis") {
            if (request.has("held"))
                throw CommandError("input: held goes with a button or a key; an axis keeps its value until changed");
            constexpr double kFloatMax = std::numeric_limits<float>::max();
            input.setAxis(name, static_cast<float>(request.number("value", -kFloatMax, kFloatMax)));
            return;
        }
        if (request.has("value")) throw CommandError("input: value goes with an axis, not a " + what);
        const std::optional<bool> held = flag(request, "held");
        const bool button = what == "button";
        if (!held) button ? input.pressButton(name) : input.pressKey(name);
        else button ? input.setButton(name, *held) : input.setKey(name, *held);
    });

    addCommand("urls", {"since"}, [this](const Request& request, Reply& reply) {
        const auto& urls = engine_.service<engine::Application>().openedUrls();
        const auto since = static_cast<std::size_t>(request.integer("since", 0, 0, LLONG_MAX));
        const std::size_t first = std::min(since, urls.size());
        const std::size_t last = std::min(urls.size(), first + kMaxEntriesPerReply);
        auto out = nlohmann::ordered_json::array();
        for (std::size_t i = first; i < last; ++i)
            out.push_back({{"url", urls[i].url}, {"launched", urls[i].launched}, {"frame", urls[i].frame}});
        reply["urls"] = std::move(out);
        reply["next"] = last;
    });

    // The toasts shown, as the player read them: the text and whether it was the long display.
    addCommand("toasts", {"since"}, [this](const Request& request, Reply& reply) {
        const auto since = static_cast<std::size_t>(request.integer("since", 0, 0, LLONG_MAX));
        detail::addPage(reply, "toasts", engine_.service<platform::device::ToastPlugin>().shown(), since,
                        kMaxEntriesPerReply, [](const platform::device::ShownToast& t) {
                            return nlohmann::ordered_json{{"text", t.text}, {"long", t.isLong}, {"frame", t.frame}};
                        });
    });

    // Everything the analytics, attribution and statistics services received, in one ordered list.
    addCommand("events", {"since"}, [this](const Request& request, Reply& reply) {
        const auto since = static_cast<std::size_t>(request.integer("since", 0, 0, LLONG_MAX));
        // Only the page is built, so asking for the last few costs the same however many were recorded.
        detail::addPage(reply, "events", engine_.service<platform::AnalyticsRecorder>().events(), since,
                        kMaxEntriesPerReply, [](const platform::RecordedEvent& e) { return platform::toJson(e); });
    });

    addCommand("device", {"reachable", "memory_mb", "review"}, [this](const Request& request, Reply& reply) {
        if (!request.has("reachable") && !request.has("memory_mb") && !request.has("review"))
            throw CommandError("device: needs one or more of reachable, memory_mb, review");
        // All are checked before any is set, so a refused command changes nothing.
        const std::optional<bool> reachable = flag(request, "reachable");
        std::optional<int> memoryMb;
        if (request.has("memory_mb")) memoryMb = static_cast<int>(request.integer("memory_mb", 1, INT_MAX));
        // How the store answers review requests: NoError lets them succeed, an error code makes its step fail.
        std::optional<platform::store::ReviewErrorCode> review;
        if (request.has("review")) review = request.fields().choice("review", platform::store::kReviewErrorCodeNames);

        auto& app = engine_.service<engine::Application>();
        if (reachable) {
            app.setInternetReachability(*reachable ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                   : engine::NetworkReachability::NotReachable);
            reply["reachability"] = engine::toString(app.internetReachability());
            // The ad networks answer through the same connection: offline, every load fails.
            engine_.service<platform::admob::AdMobSdk>().setReachable(*reachable);
            engine_.service<platform::ironsource::IronSourceSdk>().setReachable(*reachable);
            // So do downloads; an engine started offline stays so.
            engine_.service<engine::Http>().setOffline(!*reachable || engine_.config().offline);
        }
        if (memoryMb) {
            app.setSystemMemorySize(*memoryMb);
            reply["memory_mb"] = app.systemMemorySize();
        }
        if (review) {
            auto& store = engine_.service<platform::store::ReviewService>();
            store.failWith(*review);
            reply["review"] = platform::store::toString(store.failure());
        }
    });

    addCommand("app", {"state"}, [this](const Request& request, Reply& reply) {
        const std::string state = request.string("state");
        auto& app = engine_.service<engine::Application>();
        // A phone takes focus away before it sends the game to the background, and gives it back after.
        if (state == "background") {
            app.focus(false);
            app.pause(true);
        } else if (state == "foreground") {
            app.pause(false);
            app.focus(true);
        } else {
            throw CommandError("app: state must be \"background\" or \"foreground\", got " +
                               show(request.field("state")));
        }
        addFrameState(reply);
        reply["paused"] = app.isPaused();
        reply["focused"] = app.isFocused();
    });
}

} // namespace app
