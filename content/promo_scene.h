#pragma once
// The promotion placements in the scenes. Every placement gets its descriptor address from the build settings
// (content/data/settings.json, or a --settings file over it), the store's page and this game's own package.
//
// Main menu: the promotion panel (it opens by itself as the menu shows, and again from its "ShowPromo"
// control), the icon placements IconLinkHandler and GameLink2Handler, the fixed icon link and the more-apps
// page with its button. Result screens: NativeAdsHandler on the complete screen, GameLink3Handler on the
// failed one. A placement's play button sits on its icon, so nothing can be pressed while no game is shown;
// a close button hides its placement.
#include "content/store_data.h"

#include "engine/images.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace content {

namespace gameplay {
class Builder;
}

// A game of the maker's set in the scene (the more-apps page and the icon link), its icon made in code.
struct SceneGame {
    std::string name;
    std::string appId;
    std::shared_ptr<engine::Sprite> icon;
};

// The scene-set games, with their icons (32x32 badges in each game's colours).
std::vector<SceneGame> sceneGames();
// A small square icon: a disc of `fill` on `ground` crossed by a band of `band`.
std::shared_ptr<engine::Texture2D> makeBadge(int size, std::uint32_t ground, std::uint32_t fill, std::uint32_t band);

// The menu's placements on `menuCanvas`.
void buildMenuPromotions(gameplay::Builder& b, engine::GameObject& menuCanvas, const BuildSettings& settings);
// The placement of each result screen.
void buildResultPromotions(gameplay::Builder& b, engine::GameObject& completeScreen, engine::GameObject& failedScreen,
                           const BuildSettings& settings);

} // namespace content
