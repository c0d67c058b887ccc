#pragma once
// The algorithm every descriptor-driven placement shares: load the cached descriptor or download one, accept
// a download only when its version is higher, keep its icons in the data directory (fetched one at a time,
// only when missing or when a newer descriptor arrived), and look for a newer descriptor once per run of the
// game. The placements differ in their cache files, log lines and what they show (refreshShown).
//
// Outside input is checked before the cache is touched: a descriptor over settings::kMaxDescriptorBytes or
// too deep, an icon over settings::kMaxIconBytes or not a PNG or JPEG within the image limits is refused. A
// cached descriptor that does not parse is moved aside and a download started, so it cannot blank the
// placement for good.
#include "engine/engine.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "promo/promo_descriptor.h"
#include "promo/promo_settings.h"
#include "promo/promo_utils.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace promo {

// Which of the step log lines a placement writes, and with what prefix ("SelfCrossPromo: ").
struct PromoLogLines {
    const char* prefix;
    bool dataPath = true;   // "data path: " + cache file
    bool downloaded = true; // "Descriptor downloaded"
    bool notNew = true;     // "Downloaded version is not new."
    bool firstTime = true;  // "First time file load"
};

struct PromoPlacementTraits {
    const char* className; // names the placement in warnings
    PromoCacheFiles files;
    PromoLogLines log;
    const char* defaultUrl;
};

// Class-wide state of one placement class: `updatesChecked` is its static _updatesChecked; `iconBusy`
// keeps the icon downloads of all its placements one at a time.
template <class Owner>
struct PromoClassState {
    bool updatesChecked = false;
    bool iconBusy = false;
};

template <class Desc>
class DescriptorPlacement : public engine::Component {
public:
    // Settings of the build.
    std::string configFileUrl;
    bool logOn = settings::kLogOn;
    std::string storeDetailsUrl = settings::kStoreDetailsUrl;
    std::string packageName = settings::kPackageName; // this game's own application id

    std::optional<Desc> _currentDesc;

    void start() override;

    // The descriptor in `json`, or none (see parseDescriptor).
    static std::optional<Desc> parseResponse(std::string_view json);
    static AppItem parseItem(const nlohmann::json& node) { return parseAppItem(node); }

    // Marks the class's update as started and downloads the descriptor.
    void checkForUpdates();
    engine::Routine DownloadJsonDescriptor();
    // Reads and parses the cache file into _currentDesc. An unreadable file is moved aside (kept as
    // file + ".unreadable") and false returned, leaving no descriptor in use.
    bool loadConfig();
    // Fetches the icons that are missing (all of them with `forceReplace`), one at a time, then shows.
    engine::Routine updateUI(bool forceReplace);
    // Fetches the icon of the app at list position `index` into its cache file; `*ok` tells whether it did.
    engine::Routine downloadImage(int index, bool* ok = nullptr);
    // The action that opens the store page of `id`.
    std::function<void()> getBtnAction(const std::string& id);

    const PromoPlacementTraits& traits() const { return traits_; }

protected:
    explicit DescriptorPlacement(const PromoPlacementTraits& traits);

    // The class's static state (PromoClassState<Derived>).
    virtual bool& updatesCheckedFlag() = 0;
    virtual bool& iconBusyFlag() = 0;

    // Accepts a downloaded descriptor text: the step each class names itself (updateMoreAppsPage,
    // updateNativeAds).
    engine::Routine acceptDownloaded(std::string responseJson);

    // Hooks of updateUI: before the first icon, after each app's icon (`available`: cached or fetched now),
    // and the display once all icons are done.
    virtual void refreshBegins() {}
    virtual void iconDone(const AppItem& /*app*/, bool /*available*/) {}
    virtual void refreshShown(const Desc& desc) = 0;

    void logStep(bool enabled, std::string_view text);
    bool cacheFileExists() const;
    std::string iconName(int index) const { return cache::iconName(traits_.files, index); }
    std::string descriptorName() const { return cache::descriptorName(traits_.files); }
    std::shared_ptr<engine::Sprite> cachedSprite(int index) const {
        return cache::spriteFromTexture(cache::loadPng(cache::fullPath(iconName(index))));
    }

private:
    engine::Routine fetchIcon(AppItem app, bool* ok);
    std::optional<Desc> readCache(std::string* error);
    void moveAside();
    void warnSkipped(const Desc& desc);

    const PromoPlacementTraits& traits_;
};

// Store-page actions and scene helpers shared by the placements.
void setShown(engine::GameObject* object, bool shown);
// Replaces the click action `current` (if any) of `button` by `action`; returns the new one's id.
engine::ListenerId rebind(engine::Button& button, engine::ListenerId current, std::function<void()> action);

extern template class DescriptorPlacement<CrossPromoDescriptor>;
extern template class DescriptorPlacement<MoreAppsDescriptor>;

} // namespace promo
