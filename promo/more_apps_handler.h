#pragma once
// The more-apps page: a scrolling list of the maker's games (icon, title, store button each), filled first
// with the games set in the scene (ItemLoader) and then, replacing them, with those of its descriptor. The
// button that opens the page shows only while the list has entries.
//
// Scene: the handler with an ItemLoader and a MoreAppsScrollController on its object or below it;
// _moreAppsBtn; the scroll controller's _itemTemplate (a builder of one entry carrying an ItemView) and
// _fitter (the entries' parent).
#include "engine/images.h"
#include "level/prefab.h"
#include "promo/promo_placement.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace promo {

// A game set in the scene.
struct ItemElement {
    std::shared_ptr<engine::Sprite> AppIcon;
    std::string AppName;
    std::string AppId; // store application id
};

// The games set in the scene; only AndroidApps is read. Removed shortly after the page starts.
class ItemLoader : public engine::Component {
public:
    std::vector<ItemElement> AndroidApps;
    std::vector<ItemElement> IosApps;
};

// What one list entry shows and does.
struct ItemContainer {
    std::shared_ptr<engine::Sprite> sprite;
    std::string appName;
    std::function<void()> btnAction; // opens the store page
};

// One list entry.
class ItemView : public engine::Component {
public:
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Text> appName;
    engine::Ref<engine::Button> btn;
};

class MoreAppsScrollController : public engine::Component {
public:
    level::Prefab _itemTemplate;        // builds one entry: an object with an ItemView on it or below it
    engine::Ref<engine::Transform> _fitter; // the container of the entries
    int _itemCount = 0;

    // A new entry from the template in the container, at scale 1, showing `itemData`. Throws when the
    // template, the container or the entry's ItemView is missing.
    void AddItem(const ItemContainer& itemData);
    // Destroys every entry in the container (at the end of the frame) and counts none.
    void ClearList();
    int ItemCount() const { return _itemCount; }
};

class MoreAppsHandler : public DescriptorPlacement<MoreAppsDescriptor> {
public:
    MoreAppsHandler();

    engine::Ref<engine::GameObject> _moreAppsBtn;

    // Shared by every page of this class; false at launch.
    static bool& _updatesChecked();

    void start() override;
    // One entry for each scene-set game but this one; shows _moreAppsBtn when there is one.
    void loadStaticItems();
    // Accepts a downloaded descriptor text when its version is higher than the cached one.
    engine::Routine updateMoreAppsPage(std::string responseJson) { return acceptDownloaded(std::move(responseJson)); }

    static const PromoPlacementTraits kTraits;

protected:
    bool& updatesCheckedFlag() override { return _updatesChecked(); }
    bool& iconBusyFlag() override;
    void refreshBegins() override { cleared_ = false; }
    void iconDone(const AppItem& app, bool available) override;
    void refreshShown(const MoreAppsDescriptor& desc) override;

private:
    MoreAppsScrollController* list() const;
    void showButtonByCount();
    engine::Routine removeLoaderLater(engine::Ref<ItemLoader> loader);

    bool cleared_ = false; // this refresh has replaced the list
};

} // namespace promo
