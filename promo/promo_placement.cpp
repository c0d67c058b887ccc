// The shared placement steps. Every step runs on the main thread; transfers are awaited in routines, so a
// placement whose object goes away simply stops (its transfers are cancelled with the routine).
#include "promo/promo_placement.h"

#include "engine/application.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/images.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace promo {

namespace {

engine::HttpOptions limited(engine::Http& http, std::size_t maxBytes) {
    engine::HttpOptions o = http.defaults();
    o.maxBytes = std::min(o.maxBytes, maxBytes);
    return o;
}

// Frees the class's icon slot however the download ends, a stopped routine included.
struct IconSlot {
    bool& busy;
    explicit IconSlot(bool& b) : busy(b) { busy = true; }
    ~IconSlot() { busy = false; }
    IconSlot(const IconSlot&) = delete;
    IconSlot& operator=(const IconSlot&) = delete;
};

// Services of the engine a component lives in (non-template, so the template's code reads plainly).
engine::Files& filesOf(const engine::Component& c) { return c.engine().service<engine::Files>(); }
engine::Http& httpOf(const engine::Component& c) { return c.engine().service<engine::Http>(); }
engine::Application& appOf(engine::Engine& e) { return e.service<engine::Application>(); }
engine::Images& imagesOf(const engine::Component& c) { return c.engine().service<engine::Images>(); }

} // namespace

void setShown(engine::GameObject* object, bool shown) {
    if (object) object->setActive(shown);
}

engine::ListenerId rebind(engine::Button& button, engine::ListenerId current, std::function<void()> action) {
    if (current) button.removeListener(current);
    return button.addListener(std::move(action));
}

template <class Desc>
DescriptorPlacement<Desc>::DescriptorPlacement(const PromoPlacementTraits& traits)
    : configFileUrl(traits.defaultUrl), traits_(traits) {}

template <class Desc>
std::optional<Desc> DescriptorPlacement<Desc>::parseResponse(std::string_view json) {
    auto parsed = parseDescriptor(json);
    if (!parsed) return std::nullopt;
    Desc desc;
    static_cast<CrossPromoDescriptor&>(desc) = std::move(*parsed);
    return desc;
}

template <class Desc>
void DescriptorPlacement<Desc>::start() {
    if (cacheFileExists()) {
        if (loadConfig()) startRoutine(updateUI(false));
        else checkForUpdates();
    } else {
        checkForUpdates();
    }
    logStep(traits_.log.dataPath, "data path: " + cache::fullPath(descriptorName()));
}

template <class Desc>
void DescriptorPlacement<Desc>::checkForUpdates() {
    updatesCheckedFlag() = true;
    startRoutine(DownloadJsonDescriptor());
}

template <class Desc>
engine::Routine DescriptorPlacement<Desc>::DownloadJsonDescriptor() {
    auto& http = httpOf(*this);
    engine::HttpResult got = co_await http.get(configFileUrl, limited(http, settings::kMaxDescriptorBytes));
    if (!got.ok) co_return; // no network or a server error: what is cached stays in use
    logStep(traits_.log.downloaded, "Descriptor downloaded");
    co_await acceptDownloaded(std::move(got.body));
}

template <class Desc>
engine::Routine DescriptorPlacement<Desc>::acceptDownloaded(std::string responseJson) {
    std::string error;
    auto parsed = parseDescriptor(responseJson, &error);
    if (!parsed) {
        engine().log().warning(std::string(traits_.className) + ": downloaded descriptor refused: " + error);
        co_return;
    }
    Desc desc;
    static_cast<CrossPromoDescriptor&>(desc) = std::move(*parsed);
    warnSkipped(desc);

    auto& files = filesOf(*this);
    std::optional<Desc> cached;
    if (cacheFileExists()) {
        cached = readCache(&error);
        if (!cached) {
            engine().log().warning(std::string(traits_.className) + ": cached descriptor unreadable (" + error +
                                   "), replaced by the download");
            moveAside();
        }
    }
    bool replaceIcons = false;
    if (cached) {
        if (cached->Version >= desc.Version) {
            logStep(traits_.log.notNew, "Downloaded version is not new.");
            co_return;
        }
        // Icons of apps the new list no longer has.
        for (int i = desc.AppsCount; i < cached->AppsCount; ++i)
            if (auto removed = files.remove(iconName(i)); !removed) engine().log().error(removed.error());
        replaceIcons = true;
    } else {
        logStep(traits_.log.firstTime, "First time file load");
    }
    // An icon file is numbered by its place in the list, so a place that now lists another game (or, with no
    // cache to tell, any game) loses its old icon before the new list is kept. A refresh cut short by a kill,
    // a quit or a scene change then leaves that place without an icon, which a later start fetches, never
    // the picture of another game beside this one's title and store page.
    auto idAt = [](const Desc& d, int place) -> std::optional<std::string> {
        for (const AppItem& a : d.Items)
            if (a.index == place) return a.Id;
        return std::nullopt;
    };
    for (int i = 0; i < desc.AppsCount; ++i) {
        const auto now = idAt(desc, i);
        if (cached && now && idAt(*cached, i) == now) continue;
        if (files.exists(iconName(i)))
            if (auto removed = files.remove(iconName(i)); !removed) engine().log().error(removed.error());
    }
    // Cache writes: atomic, but a crash may bring back the older file, which the next update replaces again.
    if (auto written = files.writeText(descriptorName(), responseJson, engine::Files::Durability::Cache); !written) {
        engine().log().error(std::string(traits_.className) + ": cannot keep the descriptor: " + written.error());
        // The icons fetched next are numbered for the new list; beside the old cached list they would give a
        // game another's picture at the next start. Without a cache that start downloads anew and, by the rule
        // above, drops every icon first, so this run may still show the new list. If even that fails, the old
        // list stays in use and no icon of the new one is written.
        if (auto removed = files.remove(descriptorName()); !removed) {
            engine().log().error(std::string(traits_.className) + ": cannot drop the old descriptor: " +
                                 removed.error());
            co_return;
        }
    }
    _currentDesc = std::move(desc);
    co_await updateUI(replaceIcons);
}

template <class Desc>
bool DescriptorPlacement<Desc>::loadConfig() {
    std::string error;
    auto desc = readCache(&error);
    if (!desc) {
        engine().log().warning(std::string(traits_.className) + ": cached descriptor unreadable (" + error +
                               "), moved aside");
        moveAside();
        _currentDesc.reset();
        return false;
    }
    _currentDesc = std::move(desc);
    return true;
}

template <class Desc>
engine::Routine DescriptorPlacement<Desc>::updateUI(bool forceReplace) {
    if (!_currentDesc) co_return;
    // A download accepted while this refresh waits replaces _currentDesc; this refresh finishes the one it began.
    const Desc desc = *_currentDesc;
    auto& files = filesOf(*this);
    refreshBegins();
    for (const AppItem& app : desc.Items) {
        bool available = true;
        if (forceReplace || !files.exists(iconName(app.index))) {
            available = false;
            co_await fetchIcon(app, &available);
        }
        engine().guarded(*this, "updateUI", [&] { iconDone(app, available); });
    }
    engine().guarded(*this, "updateUI", [&] { refreshShown(desc); });
    if (!forceReplace && !updatesCheckedFlag()) checkForUpdates();
}

template <class Desc>
engine::Routine DescriptorPlacement<Desc>::downloadImage(int index, bool* ok) {
    if (ok) *ok = false;
    if (!_currentDesc) co_return;
    const auto& items = _currentDesc->Items;
    auto it = std::find_if(items.begin(), items.end(), [index](const AppItem& a) { return a.index == index; });
    if (it == items.end()) co_return; // no such app, or one left out: nothing is fetched for it
    co_await fetchIcon(*it, ok);
}

template <class Desc>
engine::Routine DescriptorPlacement<Desc>::fetchIcon(AppItem app, bool* ok) {
    if (ok) *ok = false;
    bool& busy = iconBusyFlag();
    co_await engine::until([&busy] { return !busy; });
    IconSlot slot(busy);

    auto& http = httpOf(*this);
    engine::HttpResult got = co_await http.get(app.IconUrl, limited(http, settings::kMaxIconBytes));
    if (!got.ok) co_return;
    std::string error;
    if (got.body.size() > settings::kMaxIconBytes) error = "larger than the icon limit";
    else if (!engine::decodeImage(got.bytes(), imagesOf(*this).limits(), &error) && error.empty())
        error = "not an image";
    if (!error.empty()) {
        engine().log().warning(std::string(traits_.className) + ": icon " + std::to_string(app.index) +
                               " refused: " + error);
        co_return;
    }
    if (auto written = filesOf(*this).writeBytes(iconName(app.index), got.bytes(), engine::Files::Durability::Cache);
        !written) {
        engine().log().error(std::string(traits_.className) + ": cannot keep icon: " + written.error());
        co_return;
    }
    if (ok) *ok = true;
}

template <class Desc>
std::function<void()> DescriptorPlacement<Desc>::getBtnAction(const std::string& id) {
    engine::Engine* e = &engine();
    if (storeDetailsUrl.empty()) {
        return [e, name = std::string(traits_.className)] {
            e->log().warning(name + ": no store page address is set");
        };
    }
    return [e, url = storePageUrl(storeDetailsUrl, id)] { appOf(*e).openURL(url); };
}

template <class Desc>
void DescriptorPlacement<Desc>::logStep(bool enabled, std::string_view text) {
    if (logOn && enabled) engine().log().info(std::string(traits_.log.prefix) + std::string(text));
}

template <class Desc>
bool DescriptorPlacement<Desc>::cacheFileExists() const {
    return filesOf(*this).exists(descriptorName());
}

template <class Desc>
std::optional<Desc> DescriptorPlacement<Desc>::readCache(std::string* error) {
    auto text = filesOf(*this).readText(descriptorName(), settings::kMaxDescriptorBytes);
    if (!text) {
        *error = text.error();
        return std::nullopt;
    }
    auto parsed = parseDescriptor(*text, error);
    if (!parsed) return std::nullopt;
    Desc desc;
    static_cast<CrossPromoDescriptor&>(desc) = std::move(*parsed);
    return desc;
}

// Kept, not deleted, so whoever looks into a blank panel finds the file; one copy, so a server cannot fill
// the disk with them.
template <class Desc>
void DescriptorPlacement<Desc>::moveAside() {
    auto& files = filesOf(*this);
    const std::string name = descriptorName();
    auto from = files.resolve(name);
    auto to = files.resolve(name + ".unreadable");
    std::error_code ec;
    if (from && to) std::filesystem::rename(*from, *to, ec);
    if (!from || !to || ec) {
        engine().log().error(std::string(traits_.className) + ": cannot move the unreadable descriptor aside" +
                             (ec ? ": " + ec.message() : std::string()) + "; deleting it");
        if (auto removed = files.remove(name); !removed) engine().log().error(removed.error());
    }
}

template <class Desc>
void DescriptorPlacement<Desc>::warnSkipped(const Desc& desc) {
    std::set<int> kept;
    for (const auto& app : desc.Items) kept.insert(app.index);
    for (int i = 0; i < desc.AppsCount; ++i)
        if (!kept.count(i))
            engine().log().warning(std::string(traits_.className) + ": app " + std::to_string(i) +
                                   " left out: its \"Id\" is not an application id");
}

template class DescriptorPlacement<CrossPromoDescriptor>;
template class DescriptorPlacement<MoreAppsDescriptor>;

} // namespace promo
