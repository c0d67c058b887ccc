#pragma once
// The cache files of a placement in the persistent data directory, and its cached icons as sprites. Each
// placement has its own file names (PromoCacheFiles); the *Utils classes are the same operations over them.
#include "engine/images.h"

#include <memory>
#include <string>
#include <string_view>

namespace promo {

struct PromoCacheFiles {
    const char* descriptorFile; // the descriptor text as last accepted
    const char* iconPrefix;     // icon of app i: iconPrefix + i + ".png"
};

inline constexpr PromoCacheFiles kSelfCrossPromoFiles{"Velmora_SelfCrossPromo.json", "SelfCrossPromo_"};
inline constexpr PromoCacheFiles kNativeAdsFiles{"Velmora_NativeAds.json", "NativeAds_"};
inline constexpr PromoCacheFiles kIconLinkFiles{"icon_Ads.json", "IconAds_"};
inline constexpr PromoCacheFiles kGameLink2Files{"GameLink2_NativeAds.json", "Gamelink2NativeAds_"};
inline constexpr PromoCacheFiles kGameLink3Files{"GameLink3_NativeAds.json", "Gamelink3NativeAds_"};
inline constexpr PromoCacheFiles kMoreAppsFiles{"Velmora_MoreApps.json", "MoreAppIcon_"};

namespace cache {
// Names relative to the data directory, as engine::Files takes them.
std::string descriptorName(const PromoCacheFiles& f);
std::string iconName(const PromoCacheFiles& f, int index);
// Absolute path of `name` in the data directory of the current engine.
std::string fullPath(std::string_view name);
// The texture of an image file given by its full path; none when the file is missing, lies outside the
// data directory or does not decode (then with an error line).
std::shared_ptr<engine::Texture2D> loadPng(const std::string& filePath);
// A copy of `tex` as a sprite over all of it, pivot at the centre, settings::kPixelsPerUnit; none, with an
// error line, on any failure.
std::shared_ptr<engine::Sprite> spriteFromTexture(const std::shared_ptr<engine::Texture2D>& tex);
} // namespace cache

// The path operations over one placement's files; all act on the data directory of the current engine.
template <const PromoCacheFiles& F>
class PromoUtils {
public:
    static const PromoCacheFiles& files() { return F; }
    static std::string GetSettingsFilePath() { return cache::fullPath(cache::descriptorName(F)); }
    static bool ConfigFileExists();
    static std::string GetImagePath(int index) { return cache::fullPath(cache::iconName(F, index)); }
    static std::shared_ptr<engine::Texture2D> LoadPNG(const std::string& filePath) { return cache::loadPng(filePath); }
    static std::shared_ptr<engine::Sprite> SpriteFromTex2d(const std::shared_ptr<engine::Texture2D>& tex) {
        return cache::spriteFromTexture(tex);
    }
    static std::shared_ptr<engine::Sprite> GetSprite(int index) { return SpriteFromTex2d(LoadPNG(GetImagePath(index))); }
};

bool descriptorFileExists(const PromoCacheFiles& f);
template <const PromoCacheFiles& F>
bool PromoUtils<F>::ConfigFileExists() {
    return descriptorFileExists(F);
}

class SelfCrossPromoUtils : public PromoUtils<kSelfCrossPromoFiles> {};
class NativeAdsUtils : public PromoUtils<kNativeAdsFiles> {};
class IconLinkUtils : public PromoUtils<kIconLinkFiles> {};
class GameLink2Utils : public PromoUtils<kGameLink2Files> {};
class GameLink3Utils : public PromoUtils<kGameLink3Files> {};
// The more-apps page's.
class Utils : public PromoUtils<kMoreAppsFiles> {};

} // namespace promo
