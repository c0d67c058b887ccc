#pragma once
// The coin store's offers (content/data/store.json) and the build's settings (content/data/settings.json):
// the web addresses the menus open. Checked in full like the level data; a mistake is refused with a
// DataError naming the file, the entry and the field.
//
// store.json: {"offers": [1 to kMaxStoreOffers offers]}, each offer
//   videos (rewarded videos to watch, 1-100), coins (paid when they are watched, 1-1000000).
// settings.json: {"privacyPolicyUrl", "storeDetailsUrl", "packageName", "developerPageUrl"}, each a string;
//   the three addresses are http or https URLs with a plain host (an optional port) and no spaces or control
//   characters; storeDetailsUrl holds no query, as the menu adds "?id=" + packageName to it. The package name
//   is names of letters, digits and '_' joined by '.', each starting with a letter ("com.pounce.game").
#include "menus/menu_links.h"

#include <string>
#include <string_view>
#include <vector>

namespace content {

inline constexpr int kMaxStoreOffers = 16;

struct StoreOfferDef {
    int videos = 1;
    int coins = 0;
};

struct BuildSettings {
    std::string privacyPolicyUrl = menus::links::kPrivacyPolicyUrl;
    std::string storeDetailsUrl = menus::links::kStoreDetailsUrl;
    std::string packageName = menus::links::kPackageName;
    std::string developerPageUrl = menus::links::kDeveloperPageUrl;
};

// Parse and check the text of each file; `file` names it in errors. Throw DataError.
std::vector<StoreOfferDef> parseStore(std::string_view text, std::string_view file);
BuildSettings parseSettings(std::string_view text, std::string_view file);

} // namespace content
