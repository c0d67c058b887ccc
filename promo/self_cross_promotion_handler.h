#pragma once
// The promotion panel: one game of the descriptor, drawn at random, shown as an icon with a play button that
// opens its store page and a close button that draws the next one. What opens the panel calls ShowPromo;
// what hides it on close is the scene's.
//
// Scene: PromoImage (the icon), PlayBtn, closeBtn (an object with a Button); the settings fields of
// DescriptorPlacement.
#include "promo/promo_placement.h"

namespace promo {

class SelfCrossPromotionHandler : public DescriptorPlacement<CrossPromoDescriptor> {
public:
    SelfCrossPromotionHandler();

    engine::Ref<engine::Image> PromoImage;
    engine::Ref<engine::Button> PlayBtn;
    engine::Ref<engine::GameObject> closeBtn;

    int randomNumberofApps = 0; // list position (icon number) of the chosen app
    std::string id;             // application id of the chosen app
    bool isLoaded = false;      // a game other than this one is chosen and can be shown

    // Shared by every panel of this class; false at launch.
    static bool& _updatesChecked();

    // After kShowPromoDelay: shows the icon and close button with the chosen game, when one is loaded.
    void ShowPromo();
    // Draws the next game: from the cache, or by a download when there is none.
    void CloseButtonClick();
    // Accepts a downloaded descriptor text when its version is higher than the cached one.
    engine::Routine updateMoreAppsPage(std::string responseJson) { return acceptDownloaded(std::move(responseJson)); }

    static const PromoPlacementTraits kTraits;

protected:
    bool& updatesCheckedFlag() override { return _updatesChecked(); }
    bool& iconBusyFlag() override;
    void refreshShown(const CrossPromoDescriptor& desc) override;

private:
    engine::Routine showPromoLater();

    engine::ListenerId playListener_ = 0;
    engine::ListenerId closeListener_ = 0;
    engine::Ref<engine::Button> closeBound_; // the button closeListener_ belongs to
};

} // namespace promo
