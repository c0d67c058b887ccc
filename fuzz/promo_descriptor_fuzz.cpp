// Downloaded promotion descriptors: any text either gives no descriptor or one whose entries all carry an
// application id, numbered by their place in a list of at most kMaxApps, and whose store page stays the
// store's page with a plain query. Never a crash, a hang or an exception.
#include "promo/more_apps_handler.h"
#include "promo/promo_descriptor.h"
#include "promo/self_cross_promotion_handler.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kStore = "https://store.example/store/apps/details";

bool plainQuery(std::string_view url) {
    const std::string prefix = std::string(kStore) + "?id=";
    if (url.substr(0, prefix.size()) != prefix) return false;
    for (char c : url.substr(prefix.size())) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || c == '~' || c == '%';
        if (!ok) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto desc = promo::SelfCrossPromotionHandler::parseResponse(text);
    const auto page = promo::MoreAppsHandler::parseResponse(text);
    if (desc.has_value() != page.has_value()) std::abort();
    if (!desc) return 0;
    if (desc->AppsCount < 0 || desc->AppsCount > promo::settings::kMaxApps) std::abort();
    if (desc->Items.size() > static_cast<std::size_t>(desc->AppsCount)) std::abort();
    if (page->Version != desc->Version || page->Items.size() != desc->Items.size()) std::abort();
    int last = -1;
    for (const auto& app : desc->Items) {
        if (app.index <= last || app.index >= desc->AppsCount) std::abort();
        last = app.index;
        if (!promo::isApplicationId(app.Id)) std::abort();
        if (!plainQuery(promo::storePageUrl(kStore, app.Id))) std::abort();
    }
    return 0;
}
