/*
 * Publishes PrefsManager functions and one SoundManager function under text names in the engine's
 * operation table. The names are the interface: code that looks an operation up by string depends
 * on their exact spelling.
 */
#include "profile/operations.h"

#include "engine/engine.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"

namespace profile {

void registerOperations(engine::Operations& ops) {
    using P = PrefsManager;
// Builds the text name and the function pointer from one token, so the two cannot drift apart:
// GetSound becomes "PrefsManager.GetSound". Renaming a PrefsManager function therefore renames its
// operation too, and an overloaded one would make the pointer ambiguous.
#define POUNCE_PREFS_OP(name) ops.staticOp("PrefsManager." #name, &P::name)
    POUNCE_PREFS_OP(GetCurrentLevel);
    POUNCE_PREFS_OP(SetCurrentLevel);
    POUNCE_PREFS_OP(GetGameMode);
    POUNCE_PREFS_OP(SetGameMode);
    POUNCE_PREFS_OP(GetLevelMode);
    POUNCE_PREFS_OP(SetLevelMode);
    POUNCE_PREFS_OP(GetLevelLocking);
    POUNCE_PREFS_OP(SetLevelLocking);
    POUNCE_PREFS_OP(GetSnowLevelLocking);
    POUNCE_PREFS_OP(SetSnowLevelLocking);
    // Only the getter is registered for this set, unlike the two level locks above.
    POUNCE_PREFS_OP(GetDesertLevelLocking);
    POUNCE_PREFS_OP(GetCoinsValue);
    POUNCE_PREFS_OP(SetCoinsValue);
    POUNCE_PREFS_OP(GetSelectedPlayerValue);
    POUNCE_PREFS_OP(SetSelectedPlayerValue);
    POUNCE_PREFS_OP(GetPlayerState);
    POUNCE_PREFS_OP(SetPlayerState);
    POUNCE_PREFS_OP(UnLockAllVehicle);
    POUNCE_PREFS_OP(GetLastUnlockPlayer);
    POUNCE_PREFS_OP(SetLastUnlockPlayer);
    POUNCE_PREFS_OP(SetAbilityState);
    POUNCE_PREFS_OP(GetAbilityState);
    POUNCE_PREFS_OP(GetAbilityStatus);
    // The spelling has to match the member of PrefsManager, and it is also the spelling in the
    // operation's name.
    POUNCE_PREFS_OP(SetAbalityStatus);
    POUNCE_PREFS_OP(GetTryAnimal);
    POUNCE_PREFS_OP(SetTryAnimal);
    POUNCE_PREFS_OP(GetTryAnimalNo);
    POUNCE_PREFS_OP(SetTryAnimalNo);
    POUNCE_PREFS_OP(GetFreeModeStatus);
    POUNCE_PREFS_OP(SetFreeModeStatus);
    POUNCE_PREFS_OP(GetFirstTimeGame);
    POUNCE_PREFS_OP(SetFirstTimeGame);
    POUNCE_PREFS_OP(GetComeForSelection);
    POUNCE_PREFS_OP(SetComeForSelection);
    POUNCE_PREFS_OP(GetComeFromSplash);
    POUNCE_PREFS_OP(SetComeFromSplash);
    POUNCE_PREFS_OP(GetTutorial);
    POUNCE_PREFS_OP(SetTutorial);
    POUNCE_PREFS_OP(GetPrivacyPolicy);
    POUNCE_PREFS_OP(SetPrivacyPolicy);
    POUNCE_PREFS_OP(GetRateUs);
    POUNCE_PREFS_OP(SetRateUs);
    POUNCE_PREFS_OP(GetGameQuality);
    POUNCE_PREFS_OP(SetGameQuality);
    POUNCE_PREFS_OP(GetSound);
    POUNCE_PREFS_OP(SetSound);
#undef POUNCE_PREFS_OP

    // Registered through the type rather than as a static operation, so the type name and the
    // operation name are given separately and by hand; a rename in SoundManager does not change
    // these strings.
    ops.type<SoundManager>("SoundManager").op("SetVolume", &SoundManager::SetVolume);
}

} // namespace profile
