/*
 * Registers component types and the methods that can be called on them by name. The placement
 * helper gives a type the two operations shared by descriptor placements; a type with more of its
 * own is named again in a further call.
 */
#include "promo/operations.h"

#include "promo/icon_link_manager.h"
#include "promo/more_apps_handler.h"
#include "promo/promo_placements.h"
#include "promo/self_cross_promotion_handler.h"

namespace promo {

namespace {
template <class T>
void placement(engine::Operations& ops, std::string name) {
    // T needs both methods, its own or inherited, or this does not compile.
    ops.type<T>(std::move(name)).op("checkForUpdates", &T::checkForUpdates).op("loadConfig", &T::loadConfig);
}
} // namespace

void registerOperations(engine::Operations& ops) {
    placement<SelfCrossPromotionHandler>(ops, "SelfCrossPromotionHandler");
    // The helper returns nothing to chain on, so the extra operations start from the same type and
    // name again.
    ops.type<SelfCrossPromotionHandler>("SelfCrossPromotionHandler")
        .op("ShowPromo", &SelfCrossPromotionHandler::ShowPromo)
        .op("CloseButtonClick", &SelfCrossPromotionHandler::CloseButtonClick);
    placement<NativeAdsHandler>(ops, "NativeAdsHandler");
    placement<IconLinkHandler>(ops, "IconLinkHandler");
    placement<GameLink2Handler>(ops, "GameLink2Handler");
    placement<GameLink3Handler>(ops, "GameLink3Handler");
    placement<MoreAppsHandler>(ops, "MoreAppsHandler");
    ops.type<MoreAppsHandler>("MoreAppsHandler").op("loadStaticItems", &MoreAppsHandler::loadStaticItems);
    // Registered by name alone, with no operations.
    ops.type<ItemLoader>("ItemLoader");
    ops.type<ItemView>("ItemView");
    ops.type<MoreAppsScrollController>("MoreAppsScrollController")
        .op("ClearList", &MoreAppsScrollController::ClearList)
        .op("ItemCount", &MoreAppsScrollController::ItemCount);
    ops.type<IconLinkManager>("IconLinkManager").op("manageUI", &IconLinkManager::manageUI);
}

} // namespace promo
