#pragma once
// The four icon placements: each shows one game of its own descriptor, drawn at random and never this game,
// as an icon with a play button (and a close button, which NativeAdsHandler leaves to the scene). Each class
// has its own descriptor address, cache files and once-per-run update; they act when their object starts.
//
// Scene: PromoImage, PlayBtn, closeButton (an object with a Button); the settings fields of
// DescriptorPlacement.
#include "promo/promo_placement.h"

namespace promo {

class IconPlacement : public DescriptorPlacement<CrossPromoDescriptor> {
public:
    engine::Ref<engine::Image> PromoImage;
    engine::Ref<engine::Button> PlayBtn;
    engine::Ref<engine::GameObject> closeButton;

    int randomNumberofApps = 0; // list position (icon number) of the shown app
    std::string id;             // application id of the shown app

    // Accepts a downloaded descriptor text when its version is higher than the cached one.
    engine::Routine updateNativeAds(std::string responseJson) { return acceptDownloaded(std::move(responseJson)); }

protected:
    IconPlacement(const PromoPlacementTraits& traits, bool showsCloseButton);
    void refreshShown(const CrossPromoDescriptor& desc) override;

private:
    bool showsCloseButton_;
    engine::ListenerId playListener_ = 0;
};

class NativeAdsHandler : public IconPlacement {
public:
    NativeAdsHandler();
    // Shared by every placement of this class; false at launch.
    static bool& _updatesChecked();
    static const PromoPlacementTraits kTraits;

protected:
    bool& updatesCheckedFlag() override { return _updatesChecked(); }
    bool& iconBusyFlag() override;
};

class IconLinkHandler : public IconPlacement {
public:
    IconLinkHandler();
    // Shared by every placement of this class; false at launch.
    static bool& _updatesChecked();
    static const PromoPlacementTraits kTraits;

protected:
    bool& updatesCheckedFlag() override { return _updatesChecked(); }
    bool& iconBusyFlag() override;
};

class GameLink2Handler : public IconPlacement {
public:
    GameLink2Handler();
    // Shared by every placement of this class; false at launch.
    static bool& _updatesChecked();
    static const PromoPlacementTraits kTraits;

protected:
    bool& updatesCheckedFlag() override { return _updatesChecked(); }
    bool& iconBusyFlag() override;
};

class GameLink3Handler : public IconPlacement {
public:
    GameLink3Handler();
    // Shared by every placement of this class; false at launch.
    static bool& _updatesChecked();
    static const PromoPlacementTraits kTraits;

protected:
    bool& updatesCheckedFlag() override { return _updatesChecked(); }
    bool& iconBusyFlag() override;
};

} // namespace promo
