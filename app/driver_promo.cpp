// The driver's view of the promotion placements: an "object" reply of a placement's object adds "promo", what
// the player sees of it (the game shown, whether its icon has a picture, which buttons show) and the
// descriptor in use.
#include "app/driver.h"

#include "engine/game_object.h"
#include "engine/ui.h"
#include "promo/icon_link_manager.h"
#include "promo/more_apps_handler.h"
#include "promo/promo_placements.h"
#include "promo/self_cross_promotion_handler.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// A null reference counts as not shown. A button whose parent is inactive also reads false, since
// the test is on the whole hierarchy and not on the component's own enabled flag.
template <class Ref>
bool shown(const Ref& ref) {
    return ref && ref->gameObject().activeInHierarchy();
}
// For references that hold the object itself and so have no gameObject() to ask. Overload
// resolution prefers this plain function to the template when both match equally.
bool shown(const engine::Ref<engine::GameObject>& ref) { return ref && ref->activeInHierarchy(); }

// Desc is deduced from the DescriptorPlacement base of the argument, so iconView and moreAppsView
// can pass their placement as it is.
template <class Desc>
Json descriptor(const promo::DescriptorPlacement<Desc>& p) {
    // Becomes JSON null, so the "descriptor" key stays in the reply and a script can tell "none in
    // use" from a missing field.
    if (!p._currentDesc) return nullptr;
    return Json{{"version", p._currentDesc->Version}, {"apps", p._currentDesc->AppsCount}};
}

// The panel and the four icon placements: the game drawn and how it shows.
template <class P>
Json iconView(const P& p) {
    Json j;
    j["placement"] = p.traits().className;
    j["descriptor"] = descriptor(p);
    j["app"] = p.randomNumberofApps;
    j["id"] = p.id;
    j["icon"] = shown(p.PromoImage);
    // Independent of "icon" above: a hidden image can still hold a sprite, and a visible one can
    // lack it.
    j["sprite"] = p.PromoImage && p.PromoImage->sprite != nullptr;
    j["play"] = shown(p.PlayBtn);
    return j;
}

// "count" is what the list reports, while "entries" is read from the objects under its fitter, so
// the two can differ. Without a list there is no "count" and "entries" is an empty array.
Json moreAppsView(const promo::MoreAppsHandler& page) {
    Json j;
    j["placement"] = page.traits().className;
    j["descriptor"] = descriptor(page);
    j["button"] = shown(page._moreAppsBtn);
    Json entries = Json::array();
    if (const auto* list = page.gameObject().getComponentInChildren<promo::MoreAppsScrollController>(true)) {
        j["count"] = list->ItemCount();
        if (list->_fitter) {
            for (const engine::Transform* child : list->_fitter->children()) {
                const engine::GameObject& entry = child->gameObject();
                if (entry.destroyed()) continue; // cleared this frame
                const auto* view = entry.getComponentInChildren<promo::ItemView>(true);
                if (!view) continue;
                // A missing label gives an empty name and a missing icon gives false, so an
                // incomplete entry is still listed.
                entries.push_back({{"name", view->appName ? view->appName->text : std::string()},
                                   {"sprite", view->icon && view->icon->sprite != nullptr}});
            }
        }
    }
    j["entries"] = std::move(entries);
    return j;
}

// The first component found decides the form of "promo", and later ones are not looked at. An
// object with none of them leaves the reply untouched.
void inspectPromo(const engine::GameObject& o, Reply& reply) {
    if (const auto* panel = o.getComponent<promo::SelfCrossPromotionHandler>()) {
        Json j = iconView(*panel);
        j["isLoaded"] = panel->isLoaded;
        j["close"] = shown(panel->closeBtn);
        reply["promo"] = std::move(j);
    } else if (const auto* icon = o.getComponent<promo::IconPlacement>()) {
        Json j = iconView(*icon);
        j["close"] = shown(icon->closeButton);
        reply["promo"] = std::move(j);
    } else if (const auto* page = o.getComponent<promo::MoreAppsHandler>()) {
        reply["promo"] = moreAppsView(*page);
    } else if (const auto* link = o.getComponent<promo::IconLinkManager>()) {
        // Built by hand instead of through iconView: it reports no descriptor, and its id and name
        // come from currentElement.
        reply["promo"] = Json{{"placement", "IconLinkManager"},
                              {"id", link->currentElement.appId},
                              {"name", link->currentElement.appName},
                              {"rand", link->rand},
                              {"icon", shown(link->iconBtn)},
                              {"sprite", link->iconImg && link->iconImg->sprite != nullptr}};
    }
}

} // namespace

void Driver::addPromoInspectors() { addObjectInspector(inspectPromo); }

} // namespace app
