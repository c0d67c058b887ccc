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
//   "ads" holds the publisher's ad accounts: the five AdMob waterfalls (bannerAdUnitIds, RectbannerAdUnitIds,
//   interstitalAdUnitIds, rewardAdUnitIds, rewardInterstitialAdUnitIds: 1 to kMaxAdUnits ad unit ids each,
//   highest eCPM first, of the form "ca-app-pub-" + 16 digits + "/" + 10 digits), appOpenAdUnitId (one such
//   id), ironSourceAppKey (9 lowercase hexadecimal characters) and consentTestDeviceId (32 uppercase ones).
//   Errors never show an id in full.
#include "ads/ad_keys.h"
#include "ads/admob_settings.h"
#include "menus/menu_links.h"

#include <string>
#include <string_view>
#include <vector>

namespace content {

inline constexpr int kMaxStoreOffers = 16;
inline constexpr int kMaxAdUnits = 8; // per waterfall: each unit is a handler loading all the time

struct StoreOfferDef {
    int videos = 1;
    int coins = 0;
};

struct BuildSettings {
    std::string privacyPolicyUrl = menus::links::kPrivacyPolicyUrl;
    std::string storeDetailsUrl = menus::links::kStoreDetailsUrl;
    std::string packageName = menus::links::kPackageName;
    std::string developerPageUrl = menus::links::kDeveloperPageUrl;
    // The ad accounts, placed on the splash's ad services.
    ads::AdMobSettings admob;
    std::string appOpenAdUnitId{ads::kAppOpenAdUnitId};
    std::string ironSourceAppKey{ads::kIronSourceAppKey};
    std::string consentTestDeviceId{ads::kConsentTestDeviceId};
};

// Parse and check the text of each file; `file` names it in errors. Throw DataError.
std::vector<StoreOfferDef> parseStore(std::string_view text, std::string_view file);
BuildSettings parseSettings(std::string_view text, std::string_view file);

} // namespace content
