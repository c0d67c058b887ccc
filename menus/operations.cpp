/*
 * Publishes the menu components and their callable methods under fixed string names, which is how
 * scene events and by-name calls reach them.
 */
#include "menus/operations.h"

#include "engine/engine.h"
#include "menus/check_internet.h"
#include "menus/level_selection.h"
#include "menus/loading_bars.h"
#include "menus/player_selection_manager.h"
#include "menus/main_menu_manager.h"
#include "menus/scene_switcher.h"
#include "menus/splash.h"

namespace menus {

// Types without an op() can be found by name but offer no method to call. The strings must stay as
// they are when a C++ name changes.
void registerOperations(engine::Operations& ops) {
    ops.type<SplashManager>("SplashManager").op("LoadButton", &SplashManager::LoadButton);
    ops.type<SceneSwitch_GF>("SceneSwitch_GF").op("Fastload", &SceneSwitch_GF::Fastload);
    ops.type<Initialize>("Initialize");
    ops.type<SceneSwitcher>("SceneSwitcher").op("manageSpeed", &SceneSwitcher::manageSpeed);
    ops.type<LoadingProgress>("LoadingProgress");
    ops.type<filled>("filled").op("SetEndpoint", &filled::SetEndpoint);
    ops.type<FilledLoading>("FilledLoading");
    ops.type<LoadingScript>("LoadingScript").op("HideLoading", &LoadingScript::HideLoading);
    ops.type<CheckInternet>("CheckInternet")
        .op("Retry", &CheckInternet::Retry)
        .op("IsNetConnected", &CheckInternet::IsNetConnected)
        .op("RecordFirstConnection", &CheckInternet::RecordFirstConnection);
    // The larger screens list their own operations next to their code; a new method there is added
    // in that function.
    bindPlayerSelectionOperations(ops);
    bindLevelSelectionOperations(ops);
    bindMainMenuOperations(ops);
}

} // namespace menus
