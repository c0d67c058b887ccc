/*
 * Shows one game of the scene's list: manageUI settles an index, copies that element, sets its
 * sprite and gives the button an action made by getBtnAction.
 */
#include "promo/icon_link_manager.h"

#include "engine/application.h"
#include "promo/promo_descriptor.h"

namespace promo {

void IconLinkManager::manageUI() {
    if (appElement.empty()) return;
    if (iconBtn) iconBtn->gameObject().setActive(true);
    const int count = static_cast<int>(appElement.size());
    // A fixed index that the scene's list no longer holds is drawn again.
    if (!Once || rand < 0 || rand >= count) {
        Once = !randomize;
        rand = engine().random().range(0, count);
    }
    currentElement = appElement[static_cast<std::size_t>(rand)];
    if (iconImg) iconImg->sprite = currentElement.appSprite;
    if (iconBtn) {
        // Without this each refresh would add one more action, and a click would also open the
        // pages of earlier draws.
        iconBtn->removeAllListeners();
        iconBtn->addListener(getBtnAction(currentElement.appId));
    }
}

std::function<void()> IconLinkManager::getBtnAction(const std::string& id) {
    engine::Engine* e = &engine();
    if (storeDetailsUrl.empty())
        return [e] { e->log().warning("IconLinkManager: no store page address is set"); };
    // The address is built now, not at the click.
    return [e, url = storePageUrl(storeDetailsUrl, id)] { e->service<engine::Application>().openURL(url); };
}

} // namespace promo
