#pragma once
// The web addresses the menu opens. They are build settings: the menu keeps each one in a field that the
// scene may set, and these are the values a field starts with.
namespace menus::links {

inline constexpr const char* kPrivacyPolicyUrl = "https://pounce-game.example/privacy-policy";
// The store's page of one application; the package identifier goes in the query key "id".
inline constexpr const char* kStoreDetailsUrl = "https://store.example/store/apps/details";
inline constexpr const char* kPackageName = "com.pounce.game";
inline constexpr const char* kDeveloperPageUrl = "https://store.example/store/apps/dev?id=pounce-games";

} // namespace menus::links
