#include "content/promo_scene.h"

#include "content/gameplay_parts.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "promo/icon_link_manager.h"
#include "promo/more_apps_handler.h"
#include "promo/promo_placements.h"
#include "promo/self_cross_promotion_handler.h"

#include <algorithm>
#include <cmath>

namespace content {

using engine::GameObject;
using engine::Vec2;
using gameplay::Builder;
using gameplay::rect;

namespace {

constexpr int kIconSize = 32;

// The maker's other games as the scene sets them: (name, store id, ground, disc, band colours as 0xRRGGBB).
struct GameLook {
    const char* name;
    const char* appId;
    std::uint32_t ground, fill, band;
};
constexpr GameLook kSceneGames[] = {
    {"Savanna Stampede", "com.pounce.savanna", 0x7a4a12, 0xe8b04a, 0x3b2a10},
    {"Snow Pack Hunt", "com.pounce.snowpack", 0x1d3a5c, 0xdfeaf5, 0x6a9cc9},
    {"Jungle Dash", "com.pounce.jungledash", 0x173d1f, 0x5fbf52, 0xf0d848},
};

template <class P>
void configure(P& placement, const std::string& url, const BuildSettings& s) {
    placement.configFileUrl = url;
    placement.storeDetailsUrl = s.storeDetailsUrl;
    placement.packageName = s.packageName;
}

// A button that hides `target`: what a placement's close button does in the scene.
void hides(engine::Button& button, GameObject& target) {
    button.addListener([ref = engine::Ref<GameObject>(target)] {
        if (ref) ref->setActive(false);
    });
}

engine::Button& plainButton(Builder& b, std::string name, GameObject* parent, bool active, const char* label) {
    auto& o = b.object(std::move(name), parent, active);
    o.addComponent<engine::Image>();
    auto& button = o.addComponent<engine::Button>();
    if (label) b.text("Label", &o, label);
    return button;
}

// The icon with the play button on it: hidden until the placement shows a game.
template <class P>
void iconAndPlay(Builder& b, P& placement, GameObject& holder) {
    auto& icon = b.image("PromoImage", &holder, false);
    rect(icon.gameObject(), {0.0f, 0.25f}, {1.0f, 1.0f});
    placement.PromoImage = icon;
    auto& play = plainButton(b, "PlayBtn", &icon.gameObject(), true, "Play");
    rect(play.gameObject(), {0.1f, -0.3f}, {0.9f, 0.0f});
    placement.PlayBtn = play;
}

// One icon placement: its object carries the handler, the icon with its play button and the close button,
// which hides the whole placement.
template <class P>
P& iconPlacement(Builder& b, const char* name, GameObject& parent, const std::string& url, const BuildSettings& s,
                 Vec2 min, Vec2 max, bool closeShownByScene) {
    auto& holder = b.object(name, &parent);
    rect(holder, min, max);
    auto& placement = holder.addComponent<P>();
    configure(placement, url, s);
    iconAndPlay(b, placement, holder);
    // NativeAdsHandler leaves its close button alone, so the scene shows it from the start.
    auto& close = plainButton(b, "closeButton", &holder, closeShownByScene, "x");
    rect(close.gameObject(), {0.8f, 0.85f}, {1.0f, 1.0f});
    hides(close, holder);
    placement.closeButton = close.gameObject();
    return placement;
}

// The promotion panel opens itself a moment after the menu shows (ShowPromo, as the panel's opening
// animation would), and again from its control; its close button hides the icon and itself, and the handler
// draws the next game for the next opening.
void buildPromoPanel(Builder& b, GameObject& menuCanvas, const BuildSettings& s) {
    auto& panel = b.object("SelfCrossPromo", &menuCanvas);
    rect(panel, {0.35f, 0.5f}, {0.65f, 0.85f});
    auto& handler = panel.addComponent<promo::SelfCrossPromotionHandler>();
    configure(handler, s.promo.selfCrossPromo, s);
    iconAndPlay(b, handler, panel);
    auto& close = plainButton(b, "closeBtn", &panel, false, "x");
    rect(close.gameObject(), {0.85f, 0.85f}, {1.0f, 1.0f});
    hides(close, handler.PromoImage->gameObject());
    hides(close, close.gameObject());
    handler.closeBtn = close.gameObject();

    auto& opens = panel.addComponent<gameplay::CallOnStart>();
    opens.target = handler;
    opens.op = "ShowPromo";
    auto& control = b.button("ShowPromo", &menuCanvas, handler, "ShowPromo");
    b.text("Label", &control.gameObject(), "Free games");
    rect(control.gameObject(), {0.86f, 0.72f}, {0.98f, 0.78f});
}

// The more-apps page: its button opens the page, whose list the handler fills (the scene's games first,
// then the descriptor's); the page's own close button hides it.
void buildMoreApps(Builder& b, GameObject& menuCanvas, const BuildSettings& s) {
    auto& holder = b.object("MoreApps", &menuCanvas);
    auto& page = b.object("MoreAppsPage", &holder, false);
    rect(page, {0.2f, 0.15f}, {0.8f, 0.85f});
    page.addComponent<engine::Image>().color = engine::Color{0.05f, 0.08f, 0.12f, 1.0f};
    rect(b.text("Title", &page, "More games").gameObject(), {0.05f, 0.86f}, {0.85f, 0.98f});
    auto& content = b.object("Content", &page);
    rect(content, {0.05f, 0.1f}, {0.95f, 0.85f});
    content.addComponent<engine::VerticalLayoutGroup>().rowHeight = 0.3f;
    auto& closePage = plainButton(b, "CloseMoreAppsPage", &page, true, "x");
    rect(closePage.gameObject(), {0.9f, 0.9f}, {1.0f, 1.0f});
    hides(closePage, page);

    auto& loader = holder.addComponent<promo::ItemLoader>();
    for (const SceneGame& g : sceneGames()) loader.AndroidApps.push_back({g.icon, g.name, g.appId});
    auto& list = holder.addComponent<promo::MoreAppsScrollController>();
    list._fitter = content.transform();
    // One entry: the game's icon, its title and the button to its store page.
    list._itemTemplate = level::Prefab("MoreAppsItem", [](GameObject& entry) {
        auto& view = entry.addComponent<promo::ItemView>();
        const auto place = [](GameObject& o, engine::Vec2 min, engine::Vec2 max) -> GameObject& {
            auto& r = o.addComponent<engine::RectLayout>();
            r.anchorMin = min;
            r.anchorMax = max;
            return o;
        };
        // A row: the icon at its left, the title beside it, the store button at its right.
        auto& icon = place(entry.scene().createObject("icon", &entry.transform()), {0.0f, 0.05f}, {0.18f, 0.95f});
        view.icon = icon.addComponent<engine::Image>();
        auto& title = place(entry.scene().createObject("appName", &entry.transform()), {0.22f, 0.0f}, {0.72f, 1.0f});
        view.appName = title.addComponent<engine::Text>();
        view.appName->color = engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
        view.appName->fontSize = 18;
        auto& button = place(entry.scene().createObject("btn", &entry.transform()), {0.76f, 0.2f}, {1.0f, 0.8f});
        button.addComponent<engine::Image>();
        view.btn = button.addComponent<engine::Button>();
        auto& label = entry.scene().createObject("Label", &button.transform());
        label.addComponent<engine::Text>().text = "Play";
    });
    auto& handler = holder.addComponent<promo::MoreAppsHandler>();
    configure(handler, s.promo.moreApps, s);

    auto& open = plainButton(b, "MoreAppsButton", &menuCanvas, true, "More apps");
    rect(open.gameObject(), {0.02f, 0.05f}, {0.16f, 0.12f});
    open.addListener([ref = engine::Ref<GameObject>(page)] {
        if (ref) ref->setActive(true);
    });
    handler._moreAppsBtn = open.gameObject();
}

void buildIconLink(Builder& b, GameObject& menuCanvas, const BuildSettings& s) {
    auto& holder = b.object("IconLinkManager", &menuCanvas);
    rect(holder, {0.02f, 0.72f}, {0.12f, 0.88f});
    auto& manager = holder.addComponent<promo::IconLinkManager>();
    manager.storeDetailsUrl = s.storeDetailsUrl;
    for (const SceneGame& g : sceneGames()) manager.appElement.push_back({g.name, g.icon, g.appId});
    // Shown by the manager once it has an element to show.
    auto& icon = b.object("iconBtn", &holder, false);
    rect(icon, {0.0f, 0.0f}, {1.0f, 1.0f});
    manager.iconImg = icon.addComponent<engine::Image>();
    manager.iconBtn = icon.addComponent<engine::Button>();
}

std::uint8_t channel(std::uint32_t rgb, int shift) { return static_cast<std::uint8_t>((rgb >> shift) & 0xff); }

} // namespace

std::shared_ptr<engine::Texture2D> makeBadge(int size, std::uint32_t ground, std::uint32_t fill, std::uint32_t band) {
    auto tex = std::make_shared<engine::Texture2D>();
    tex->width = tex->height = size;
    tex->format = engine::PixelFormat::RGBA8;
    tex->pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    const float c = (static_cast<float>(size) - 1.0f) / 2.0f;
    const float radius = static_cast<float>(size) * 0.4f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
            std::uint32_t rgb = ground;
            if (std::sqrt(dx * dx + dy * dy) <= radius) rgb = std::abs(dx + dy) < static_cast<float>(size) / 8.0f ? band : fill;
            auto* p = &tex->pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
            p[0] = channel(rgb, 16);
            p[1] = channel(rgb, 8);
            p[2] = channel(rgb, 0);
            p[3] = 255;
        }
    }
    return tex;
}

std::vector<SceneGame> sceneGames() {
    std::vector<SceneGame> games;
    for (const GameLook& g : kSceneGames) {
        auto sprite = engine::Sprite::create(makeBadge(kIconSize, g.ground, g.fill, g.band),
                                             engine::PixelRect{0, 0, kIconSize, kIconSize}, Vec2(0.5f),
                                             promo::settings::kPixelsPerUnit);
        games.push_back({g.name, g.appId, std::move(sprite)});
    }
    return games;
}

void buildMenuPromotions(Builder& b, GameObject& menuCanvas, const BuildSettings& s) {
    buildPromoPanel(b, menuCanvas, s);
    iconPlacement<promo::IconLinkHandler>(b, "IconLinkHandler", menuCanvas, s.promo.iconLink, s, {0.02f, 0.5f},
                                          {0.12f, 0.68f}, false);
    iconPlacement<promo::GameLink2Handler>(b, "GameLink2Handler", menuCanvas, s.promo.gameLink2, s, {0.88f, 0.5f},
                                           {0.98f, 0.68f}, false);
    buildIconLink(b, menuCanvas, s);
    buildMoreApps(b, menuCanvas, s);
}

void buildResultPromotions(Builder& b, GameObject& completeScreen, GameObject& failedScreen, const BuildSettings& s) {
    iconPlacement<promo::NativeAdsHandler>(b, "NativeAdsHandler", completeScreen, s.promo.nativeAds, s,
                                           {0.82f, 0.1f}, {0.96f, 0.32f}, true);
    iconPlacement<promo::GameLink3Handler>(b, "GameLink3Handler", failedScreen, s.promo.gameLink3, s, {0.82f, 0.1f},
                                           {0.96f, 0.32f}, false);
}

} // namespace content
