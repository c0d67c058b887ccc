// A `--settings FILE` is outside input put over the shipped settings.json. Any bytes must either be refused
// with a DataError naming that file (the shipped file is sound) or give exactly the settings of the merged
// document; every address accepted is a web address, and no error shows an account id in full.
#include "content/level_data.h"
#include "content/store_data.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using nlohmann::json;

namespace {

constexpr std::string_view kOverride = "mine.json";

const std::string& shipped() {
    static const std::string text = [] {
        std::ifstream in(POUNCE_SHIPPED_SETTINGS, std::ios::binary);
        std::string t((std::istreambuf_iterator<char>(in)), {});
        if (t.empty()) std::abort(); // the fuzzer must run against the real file
        return t;
    }();
    return text;
}

// The rule the settings file promises: an object merges key by key, anything else replaces.
void merge(json& base, const json& over) {
    for (const auto& [key, value] : over.items()) {
        if (auto it = base.find(key); it != base.end() && it->is_object() && value.is_object())
            merge(*it, value);
        else
            base[key] = value;
    }
}

// Ad unit ids under "ads" (the one form an account id there can take in full), and the keys there: an unknown
// key is named in its error whatever it holds.
void accountStrings(const json& v, std::vector<std::string>& out, std::vector<std::string>& keys) {
    if (v.is_string() && v.get_ref<const std::string&>().starts_with("ca-app-pub-") && v.get_ref<const std::string&>().size() >= 20)
        out.push_back(v.get<std::string>());
    if (v.is_object())
        for (const auto& [key, child] : v.items()) keys.push_back(key);
    if (v.is_structured())
        for (const auto& child : v) accountStrings(child, out, keys);
}

bool webAddress(std::string url) {
    // A scheme is case-insensitive ("HTTPS://" opens as "https://").
    for (std::size_t i = 0; i < url.size() && i < 8; ++i)
        url[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

std::vector<std::string> fields(const content::BuildSettings& s) {
    std::vector<std::string> f{s.privacyPolicyUrl, s.storeDetailsUrl,  s.packageName,      s.developerPageUrl,
                               s.appOpenAdUnitId,  s.ironSourceAppKey, s.consentTestDeviceId, s.promo.selfCrossPromo,
                               s.promo.nativeAds,  s.promo.iconLink,   s.promo.gameLink2,  s.promo.gameLink3,
                               s.promo.moreApps};
    for (const auto* list : {&s.admob.bannerAdUnitIds, &s.admob.RectbannerAdUnitIds, &s.admob.interstitalAdUnitIds,
                             &s.admob.rewardAdUnitIds, &s.admob.rewardInterstitialAdUnitIds}) {
        f.push_back("--");
        f.insert(f.end(), list->begin(), list->end());
    }
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    content::BuildSettings settings;
    try {
        settings = content::parseSettingsWithOverride(shipped(), "settings.json", text, kOverride);
    } catch (const content::DataError& e) {
        const std::string message = e.what();
        if (!message.starts_with(std::string(kOverride) + ": ")) std::abort();
        const json over = json::parse(text, nullptr, false);
        if (!over.is_discarded() && over.is_object() && over.contains("ads")) {
            std::vector<std::string> secrets, keys;
            accountStrings(over["ads"], secrets, keys);
            // Text given elsewhere in the file (an address, say) may be shown where it stands.
            json rest = over;
            rest.erase("ads");
            keys.push_back(rest.dump());
            for (const auto& secret : secrets) {
                bool inKey = false;
                for (const auto& key : keys) inKey = inKey || key.find(secret) != std::string::npos;
                if (!inKey && message.find(secret) != std::string::npos) std::abort();
            }
        }
        return 0;
    }
    for (const std::string* url : {&settings.privacyPolicyUrl, &settings.storeDetailsUrl, &settings.developerPageUrl,
                                   &settings.promo.selfCrossPromo, &settings.promo.nativeAds, &settings.promo.iconLink,
                                   &settings.promo.gameLink2, &settings.promo.gameLink3, &settings.promo.moreApps})
        if (!webAddress(*url)) std::abort();

    // Accepted: the very settings a file holding the merged document gives.
    json merged = json::parse(shipped());
    merge(merged, json::parse(text));
    if (fields(content::parseSettings(merged.dump(), "merged.json")) != fields(settings)) std::abort();
    return 0;
}
