#pragma once
// The promotion descriptor: which of the maker's games to show, downloaded from a server. Everything in it
// is outside input. The text is checked for size and depth before a tree is built; an entry whose "Id" is
// not an application id is dropped, so a descriptor can never steer the store page elsewhere.
//
//   {"Version": 5, "AppsList-Android": [{"AppTitle": "...", "IconUrl": "https://...", "Id": "com.x.y"}, ...]}
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace promo {

inline constexpr const char* kAppsListKey = "AppsList";
inline constexpr const char* kAndroidSuffix = "-Android";
inline constexpr const char* kIosSuffix = "-iOS"; // the iOS edition's list; this game reads the Android one

struct AppItem {
    std::string AppTitle;
    std::string IconUrl;
    std::string Id;
    int index = 0; // position in the downloaded list, which also numbers the cached icon
};

struct CrossPromoDescriptor {
    int Version = 0;
    int AppsCount = 0; // entries of the downloaded list, the dropped ones included
    std::vector<AppItem> Items; // the usable entries, in list order
};

// The more-apps page's descriptor: the same document under another name.
struct MoreAppsDescriptor : CrossPromoDescriptor {};

// One app object; throws std::runtime_error when a key is missing or not a string.
AppItem parseAppItem(const nlohmann::json& node);
// The descriptor in `json`, or nothing when it is too large or deep, not JSON, not of the form above
// (wrong types, a Version outside int) or lists more than settings::kMaxApps apps. Never throws.
std::optional<CrossPromoDescriptor> parseDescriptor(std::string_view json, std::string* error = nullptr);

// Letters, digits, '_' and '.', at least one: the form of a store package name.
bool isApplicationId(std::string_view id);
// `text` with every byte other than A-Z a-z 0-9 - . _ ~ written as %XX.
std::string percentEncode(std::string_view text);
// The store's details page of application `id`: storeDetailsUrl + "?id=" + the id percent-encoded.
std::string storePageUrl(std::string_view storeDetailsUrl, std::string_view id);

} // namespace promo
