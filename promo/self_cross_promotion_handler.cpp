/*
 * Draws one game for the promotion panel and shows it on request after a delay. refreshShown
 * chooses the game and sets isLoaded, which showPromoLater reads before it shows anything; closing
 * clears the flag and starts the next draw.
 */
#include "promo/self_cross_promotion_handler.h"

namespace promo {

const PromoPlacementTraits SelfCrossPromotionHandler::kTraits{
    "SelfCrossPromotionHandler", kSelfCrossPromoFiles, {"SelfCrossPromo: "}, settings::kSelfCrossPromoUrl};

SelfCrossPromotionHandler::SelfCrossPromotionHandler() : DescriptorPlacement(kTraits) {}

bool& SelfCrossPromotionHandler::_updatesChecked() {
    return engine::Engine::current().statics<PromoClassState<SelfCrossPromotionHandler>>().updatesChecked;
}

bool& SelfCrossPromotionHandler::iconBusyFlag() {
    return engine().statics<PromoClassState<SelfCrossPromotionHandler>>().iconBusy;
}

void SelfCrossPromotionHandler::refreshShown(const CrossPromoDescriptor& desc) {
    // An empty list chooses nothing and leaves the play button as it was.
    if (desc.Items.empty()) {
        isLoaded = false;
        return;
    }
    const AppItem& app = desc.Items[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(desc.Items.size())))];
    randomNumberofApps = app.index;
    id = app.Id;
    if (id == packageName) {
        // The game never promotes itself.
        setShown(closeBtn.get(), false);
        if (PromoImage) setShown(&PromoImage->gameObject(), false);
        isLoaded = false;
    } else {
        isLoaded = true;
    }
    // Rebinding replaces the previous game's link, so a click opens the page of the game chosen
    // last.
    if (PlayBtn) playListener_ = rebind(*PlayBtn, playListener_, getBtnAction(id));
}

void SelfCrossPromotionHandler::ShowPromo() { startRoutine(showPromoLater()); }

engine::Routine SelfCrossPromotionHandler::showPromoLater() {
    // isLoaded is read after the wait, so a game that finishes loading during the delay is still
    // shown.
    co_await engine::seconds(settings::kShowPromoDelay);
    // Nothing chosen yet, or only this game: showing would promote nothing, or the game itself.
    if (!isLoaded) co_return;
    setShown(closeBtn.get(), true);
    if (PromoImage) {
        setShown(&PromoImage->gameObject(), true);
        PromoImage->sprite = SelfCrossPromoUtils::GetSprite(randomNumberofApps);
    }
    auto* button = closeBtn ? closeBtn->getComponent<engine::Button>() : nullptr;
    // ShowPromo can run many times, so the listener is added just once per button; a second one
    // would run CloseButtonClick twice for one click. A different button gets its own.
    if (button && !(closeListener_ && closeBound_ == button)) {
        engine::Ref<SelfCrossPromotionHandler> self(*this);
        closeListener_ = button->addListener([self] {
            if (auto* s = self.get()) s->CloseButtonClick();
        });
        closeBound_.reset(button);
    }
}

// Clearing isLoaded first keeps a pending ShowPromo from showing the old game before the next is
// drawn. An unreadable cache makes loadConfig return false, which leads to a download just as a
// missing file does.
void SelfCrossPromotionHandler::CloseButtonClick() {
    isLoaded = false;
    if (cacheFileExists() && loadConfig()) startRoutine(updateUI(false));
    else checkForUpdates();
}

} // namespace promo
