/*
 * Keeps one manager pointer per engine, null until registration; registering again replaces the
 * pointer without deleting the object it named.
 */
#include "menus/app_open_link.h"

#include "engine/engine.h"

namespace menus {

namespace {
struct Registered {
    AppOpenAdAccess* manager = nullptr;
};
} // namespace

AppOpenAdAccess* appOpenAdManager() { return engine::Engine::current().statics<Registered>().manager; }

void registerAppOpenAdManager(AppOpenAdAccess* manager) {
    engine::Engine::current().statics<Registered>().manager = manager;
}

} // namespace menus
