/*
 * Picks the game each of the four icon placements shows, and gives each class its own traits and
 * class-wide flags. Once the base class has a descriptor and its icons, it calls refreshShown,
 * which draws an entry other than this game and updates the icon and buttons. The subclasses
 * differ here in their traits, their flags and whether refreshShown brings up the close button.
 */
#include "promo/promo_placements.h"

#include <algorithm>

namespace promo {

IconPlacement::IconPlacement(const PromoPlacementTraits& traits, bool showsCloseButton)
    : DescriptorPlacement(traits), showsCloseButton_(showsCloseButton) {}

void IconPlacement::refreshShown(const CrossPromoDescriptor& desc) {
    const auto& items = desc.Items;
    if (items.empty()) return; // no app to show: everything stays as it was
    auto hide = [this] {
        setShown(closeButton.get(), false);
        if (PromoImage) setShown(&PromoImage->gameObject(), false);
    };
    // Without this test the redraw loop below would never end on a list that holds just this game.
    // The id and play action then keep their earlier values.
    const bool another = std::any_of(items.begin(), items.end(), [this](const AppItem& a) { return a.Id != packageName; });
    if (!another) {
        hide();
        return;
    }
    auto draw = [&]() -> const AppItem& {
        return items[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(items.size())))];
    };
    // With this game at position 0 of three, a draw of 0 is dropped and a draw of 1 or 2 ends the
    // loop.
    const AppItem* app = &draw();
    while (app->Id == packageName) {
        hide();
        app = &draw();
    }
    randomNumberofApps = app->index;
    id = app->Id;
    if (showsCloseButton_) setShown(closeButton.get(), true);
    if (PromoImage) {
        setShown(&PromoImage->gameObject(), true);
        PromoImage->sprite = cachedSprite(randomNumberofApps);
    }
    // The returned id must be kept, because the next refresh hands it to rebind to replace this
    // action; otherwise old store links would stay on the button.
    if (PlayBtn) playListener_ = rebind(*PlayBtn, playListener_, getBtnAction(id));
}

// The step lines: NativeAdsHandler and GameLink2Handler write all four under "NativeAds: ", IconLinkHandler
// only the download line, GameLink3Handler none.
const PromoPlacementTraits NativeAdsHandler::kTraits{
    "NativeAdsHandler", kNativeAdsFiles, {"NativeAds: "}, settings::kNativeAdsUrl};
const PromoPlacementTraits IconLinkHandler::kTraits{
    "IconLinkHandler", kIconLinkFiles, {"NativeAds: ", false, true, false, false}, settings::kIconLinkUrl};
const PromoPlacementTraits GameLink2Handler::kTraits{
    "GameLink2Handler", kGameLink2Files, {"NativeAds: "}, settings::kGameLink2Url};
const PromoPlacementTraits GameLink3Handler::kTraits{
    "GameLink3Handler", kGameLink3Files, {"GameLink3: ", false, false, false, false}, settings::kGameLink3Url};

NativeAdsHandler::NativeAdsHandler() : IconPlacement(kTraits, false) {}
IconLinkHandler::IconLinkHandler() : IconPlacement(kTraits, true) {}
GameLink2Handler::GameLink2Handler() : IconPlacement(kTraits, true) {}
GameLink3Handler::GameLink3Handler() : IconPlacement(kTraits, true) {}

// Each class names its own PromoClassState type, so one placement's finished update check does not
// stop another's. Being static, this goes through the current engine rather than an object's.
bool& NativeAdsHandler::_updatesChecked() {
    return engine::Engine::current().statics<PromoClassState<NativeAdsHandler>>().updatesChecked;
}
bool& IconLinkHandler::_updatesChecked() {
    return engine::Engine::current().statics<PromoClassState<IconLinkHandler>>().updatesChecked;
}
bool& GameLink2Handler::_updatesChecked() {
    return engine::Engine::current().statics<PromoClassState<GameLink2Handler>>().updatesChecked;
}
bool& GameLink3Handler::_updatesChecked() {
    return engine::Engine::current().statics<PromoClassState<GameLink3Handler>>().updatesChecked;
}

bool& NativeAdsHandler::iconBusyFlag() { return engine().statics<PromoClassState<NativeAdsHandler>>().iconBusy; }
bool& IconLinkHandler::iconBusyFlag() { return engine().statics<PromoClassState<IconLinkHandler>>().iconBusy; }
bool& GameLink2Handler::iconBusyFlag() { return engine().statics<PromoClassState<GameLink2Handler>>().iconBusy; }
bool& GameLink3Handler::iconBusyFlag() { return engine().statics<PromoClassState<GameLink3Handler>>().iconBusy; }

} // namespace promo
