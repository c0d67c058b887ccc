/*
 * Fills the page's list in two stages. start() adds the scene-set games, then the inherited
 * descriptor steps call iconDone for each usable app and refreshShown at the end. The scroll
 * controller's entry count, not the descriptor, decides whether the button that opens the page
 * shows.
 */
#include "promo/more_apps_handler.h"

#include <stdexcept>

namespace promo {

void MoreAppsScrollController::AddItem(const ItemContainer& itemData) {
    if (!_fitter) throw std::logic_error("MoreAppsScrollController has no container (_fitter)");
    auto& entry = _itemTemplate.instantiate(engine(), engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    entry.transform().setParent(&*_fitter, false);
    entry.transform().setLocalScale(engine::Vec3(1.0f));
    auto* view = entry.getComponentInChildren<ItemView>(true);
    if (!view) {
        // The entry already sits in the container, so it is destroyed before the throw; otherwise
        // a blank, uncounted entry would stay in the list.
        engine().destroy(entry);
        throw std::logic_error("the list entry template '" + _itemTemplate.name() + "' makes no ItemView");
    }
    if (view->btn && itemData.btnAction) view->btn->addListener(itemData.btnAction);
    if (view->appName) view->appName->text = itemData.appName;
    if (view->icon) view->icon->sprite = itemData.sprite;
    ++_itemCount;
}

void MoreAppsScrollController::ClearList() {
    // Reset at once, although the objects live until the end of the frame, so entries added in the
    // same frame count from zero.
    _itemCount = 0;
    if (!_fitter) return;
    const auto children = _fitter->children();
    // Hidden at once: the frame that clears the list may fill it again before the old entries are gone.
    for (engine::Transform* child : children) {
        child->gameObject().setActive(false);
        engine().destroy(child->gameObject());
    }
}

const PromoPlacementTraits MoreAppsHandler::kTraits{
    "MoreAppsHandler", kMoreAppsFiles, {"MoreAppsPage: "}, settings::kMoreAppsUrl};

MoreAppsHandler::MoreAppsHandler() : DescriptorPlacement(kTraits) {}

bool& MoreAppsHandler::_updatesChecked() {
    // A static method has no component to ask for its engine, hence the current one.
    return engine::Engine::current().statics<PromoClassState<MoreAppsHandler>>().updatesChecked;
}

bool& MoreAppsHandler::iconBusyFlag() { return engine().statics<PromoClassState<MoreAppsHandler>>().iconBusy; }

// The order matters: loadStaticItems may show the button hidden here, and the base start comes
// last so that descriptor games replace the scene-set ones instead of being joined by them.
void MoreAppsHandler::start() {
    setShown(_moreAppsBtn.get(), false);
    loadStaticItems();
    DescriptorPlacement::start();
}

MoreAppsScrollController* MoreAppsHandler::list() const {
    if (auto* own = getComponent<MoreAppsScrollController>()) return own;
    return gameObject().getComponentInChildren<MoreAppsScrollController>(true);
}

void MoreAppsHandler::loadStaticItems() {
    ItemLoader* loader = getComponent<ItemLoader>();
    if (!loader) loader = gameObject().getComponentInChildren<ItemLoader>(true);
    if (!loader) return;
    if (auto* entries = list()) {
        for (const ItemElement& app : loader->AndroidApps) {
            if (app.AppId == packageName) continue;
            engine().guarded(*this, "loadStaticItems",
                             [&] { entries->AddItem({app.AppIcon, app.AppName, getBtnAction(app.AppId)}); });
        }
        if (entries->ItemCount() >= 1) setShown(_moreAppsBtn.get(), true);
    } else {
        engine().log().warning("MoreAppsHandler: no MoreAppsScrollController for the scene-set games");
    }
    startRoutine(removeLoaderLater(engine::Ref<ItemLoader>(*loader)));
}

engine::Routine MoreAppsHandler::removeLoaderLater(engine::Ref<ItemLoader> loader) {
    co_await engine::seconds(settings::kItemLoaderLifetime);
    // The loader may have gone during the wait, so the reference is checked again.
    if (auto* l = loader.get()) engine().destroy(*l);
}

// The list is cleared by the first app whose icon is available, so a refresh that gets no icon
// keeps the old entries. With apps A (no icon), this game and B, A changes nothing, this game
// clears the list but adds no entry, and B becomes the only one.
void MoreAppsHandler::iconDone(const AppItem& app, bool available) {
    if (!available) return; // its icon could not be fetched: left out of the list
    auto* entries = list();
    if (!entries) throw std::logic_error("no MoreAppsScrollController for the page");
    if (!cleared_) {
        // The descriptor's games replace the scene-set ones and those of an earlier refresh.
        entries->ClearList();
        cleared_ = true;
    }
    if (app.Id == packageName) return;
    entries->AddItem({cachedSprite(app.index), app.AppTitle, getBtnAction(app.Id)});
}

// AppsCount would be too high here: it includes dropped apps, this game and those without an icon.
void MoreAppsHandler::refreshShown(const MoreAppsDescriptor&) { showButtonByCount(); }

void MoreAppsHandler::showButtonByCount() {
    auto* entries = list();
    setShown(_moreAppsBtn.get(), entries && entries->ItemCount() >= 1);
}

} // namespace promo
