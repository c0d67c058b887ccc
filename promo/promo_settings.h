#pragma once
// Build settings of the promotion placements and the limits on what a promotion server may send. Each
// placement keeps its settings in fields the scene sets (from content/data/settings.json); these are the
// values the fields start with.
#include "menus/menu_links.h"

#include <cstddef>

namespace promo::settings {

// The store's page of one application (the id goes in the query key "id") and this game's own id, which
// is never promoted: the same values the menu uses.
inline constexpr const char* kStoreDetailsUrl = menus::links::kStoreDetailsUrl;
inline constexpr const char* kPackageName = menus::links::kPackageName;
inline constexpr bool kLogOn = true;

// Descriptor addresses, one per placement, so each can be served its own list.
inline constexpr const char* kSelfCrossPromoUrl = "https://promo.pounce-game.example/SelfCrossPromo.json";
inline constexpr const char* kNativeAdsUrl = "https://promo.pounce-game.example/NativeAds.json";
inline constexpr const char* kIconLinkUrl = "https://promo.pounce-game.example/IconLink.json";
inline constexpr const char* kGameLink2Url = "https://promo.pounce-game.example/GameLink2.json";
inline constexpr const char* kGameLink3Url = "https://promo.pounce-game.example/GameLink3.json";
inline constexpr const char* kMoreAppsUrl = "https://promo.pounce-game.example/MoreApps.json";

// What a server may send. A descriptor lists a handful of games; the app cap bounds what one descriptor
// can make the game download and keep on disk (kMaxApps icons of at most kMaxIconBytes).
inline constexpr std::size_t kMaxDescriptorBytes = 1u << 20;
inline constexpr int kMaxDescriptorDepth = 16;
inline constexpr int kMaxApps = 50;
inline constexpr std::size_t kMaxIconBytes = 4u << 20;

inline constexpr float kPixelsPerUnit = 40.0f;
inline constexpr float kShowPromoDelay = 1.5f;      // scaled seconds before ShowPromo shows the panel
inline constexpr float kItemLoaderLifetime = 0.1f;  // scaled seconds the scene-set games' loader stays

} // namespace promo::settings
