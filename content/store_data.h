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
//   "promo" holds the address of each promotion placement's descriptor (selfCrossPromo, nativeAds, iconLink,
//   gameLink2, gameLink3, moreApps), each an http or https URL as above (a query is allowed).
//
// A settings file given at start (`pounce --settings FILE`) holds any of these keys; each replaces the built-in
// value, nested objects key by key, and the result is checked as above with errors naming that file.
#include "ads/admob_settings.h"
#include "menus/menu_links.h"
#include "promo/promo_settings.h"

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

// Where each promotion placement fetches its descriptor.
struct PromoAddresses {
    std::string selfCrossPromo = promo::settings::kSelfCrossPromoUrl;
    std::string nativeAds = promo::settings::kNativeAdsUrl;
    std::string iconLink = promo::settings::kIconLinkUrl;
    std::string gameLink2 = promo::settings::kGameLink2Url;
    std::string gameLink3 = promo::settings::kGameLink3Url;
    std::string moreApps = promo::settings::kMoreAppsUrl;
};

struct BuildSettings {
    std::string privacyPolicyUrl = menus::links::kPrivacyPolicyUrl;
    std::string storeDetailsUrl = menus::links::kStoreDetailsUrl;
    std::string packageName = menus::links::kPackageName;
    std::string developerPageUrl = menus::links::kDeveloperPageUrl;
    // The ad accounts, placed on the splash's ad services. The file is their only source: it must hold each.
    ads::AdMobSettings admob;
    std::string appOpenAdUnitId;
    std::string ironSourceAppKey;
    std::string consentTestDeviceId;
    PromoAddresses promo;
};

// Parse and check the text of each file; `file` names it in errors. Throw DataError.
std::vector<StoreOfferDef> parseStore(std::string_view text, std::string_view file);
BuildSettings parseSettings(std::string_view text, std::string_view file);
// The settings of `text` (from `file`) with those of `overrideText` (from `overrideFile`) put over them: a key
// of an object replaces the built-in one, an object merges key by key, and a key the settings do not have is an
// error. The built-in text is checked on its own first, so an error in the merged settings names the override.
BuildSettings parseSettingsWithOverride(std::string_view text, std::string_view file, std::string_view overrideText,
                                        std::string_view overrideFile);

} // namespace content
