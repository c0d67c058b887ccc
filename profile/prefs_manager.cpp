/*
 * Maps each saved value of the game to a string key in the engine's preference store and supplies
 * what to read while a key is unset. Nothing is cached here: getters and setters go to the current
 * engine's store at each call. Values pass through as given, and only UnLockAllVehicle checks its
 * argument, so readers must cope with odd stored numbers. The key spellings are the saved format;
 * changing one makes existing profiles read as unset.
 */
#include "profile/prefs_manager.h"

#include "engine/engine.h"
#include "profile/game_rules.h"

namespace profile {

namespace {
engine::Prefs& store() { return engine::Engine::current().prefs(); }
int geti(const std::string& key, int fallback) { return store().getInt(key, fallback); }
void seti(const std::string& key, int value) { store().setInt(key, value); }
// indexed("player", 3) gives "player3", so each animal has a key of its own.
std::string indexed(const char* prefix, int n) { return prefix + std::to_string(n); }
} // namespace

// Returned as stored: a saved 41 comes back as 41, and it is rules::levelPlayed that turns it into
// level 1.
int PrefsManager::GetCurrentLevel() { return geti("LEVEL", 1); }
void PrefsManager::SetCurrentLevel(int levelValue) { seti("LEVEL", levelValue); }
std::string PrefsManager::GetGameMode() { return store().getString("Mode", std::string(rules::kFreeMode)); }
void PrefsManager::SetGameMode(const std::string& gamemode) { store().setString("Mode", gamemode); }
// An unset mode reads as 1, rules::kSnowSetMode, rather than the first set's 0.
int PrefsManager::GetLevelMode() { return geti("selectMode", 1); }
void PrefsManager::SetLevelMode(int quality) { seti("selectMode", quality); }
// This set, the snow set and the desert set each keep their lock value under a separate key, and
// each reads 1 until written.
int PrefsManager::GetLevelLocking() { return geti("UNLOCKLEVEL", 1); }
void PrefsManager::SetLevelLocking(int AdValue) { seti("UNLOCKLEVEL", AdValue); }
int PrefsManager::GetSnowLevelLocking() { return geti("UNLOCKLEVELSNOW", 1); }
void PrefsManager::SetSnowLevelLocking(int AdValue) { seti("UNLOCKLEVELSNOW", AdValue); }
int PrefsManager::GetDesertLevelLocking() { return geti("UNLOCKLEVELDESERT", 1); }
void PrefsManager::SetDesertLevelLocking(int AdValue) { seti("UNLOCKLEVELDESERT", AdValue); }
int PrefsManager::GetCoinsValue() { return geti("COINSEARNED", 0); }
void PrefsManager::SetCoinsValue(int coinsValue) { seti("COINSEARNED", coinsValue); }
int PrefsManager::GetSelectedPlayerValue() { return geti("SELECTEDPlayer", 0); }
void PrefsManager::SetSelectedPlayerValue(int selectedPlayerVal) { seti("SELECTEDPlayer", selectedPlayerVal); }

int PrefsManager::GetPlayerState(int playerNumber) { return geti(indexed("player", playerNumber), 0); }

// SetPlayerState(4, 1) writes player4 = 1 and then UnlockLastPlayer = 4; the second write happens
// whatever PlayerVal is.
void PrefsManager::SetPlayerState(int playerNumber, int PlayerVal) {
    seti(indexed("player", playerNumber), PlayerVal);
    SetLastUnlockPlayer(playerNumber);
}

void PrefsManager::UnLockAllVehicle(int totalPlayer) {
    // The count comes from callers by name: animal 0 always exists, and a count far beyond any roster would
    // write a key per number for hours.
    if (totalPlayer < 1 || totalPlayer > kMaxUnlockCount) {
        engine::Engine::current().log().error("PrefsManager.UnLockAllVehicle: " + std::to_string(totalPlayer) +
                                              " animals is outside 1-" + std::to_string(kMaxUnlockCount) +
                                              "; nothing unlocked");
        return;
    }
    // Writes through seti, not SetPlayerState, so UnlockLastPlayer is set once, after the loop. A
    // count of 5 writes player1 to player4 and then stores 4; a count of 1 writes no player key
    // and stores 0.
    for (int n = 1; n < totalPlayer; ++n) seti(indexed("player", n), 1);
    SetLastUnlockPlayer(totalPlayer - 1);
    engine::Engine::current().log().debug("Call Unlock All vehicle");
}

// A result of 0 can mean that nothing was recorded yet or that animal 0 was the last one.
int PrefsManager::GetLastUnlockPlayer() { return geti("UnlockLastPlayer", 0); }
void PrefsManager::SetLastUnlockPlayer(int PlayerVal) { seti("UnlockLastPlayer", PlayerVal); }
void PrefsManager::SetAbilityState(int playerNumber, int PlayerVal) { seti(indexed("Ability", playerNumber), PlayerVal); }
int PrefsManager::GetAbilityState(int playerNumber) { return geti(indexed("Ability", playerNumber), 0); }
// A separate series from GetAbilityState: animal 2 uses AbilityNo2 here and Ability2 there, and an
// unset entry reads as 1 instead of 0.
int PrefsManager::GetAbilityStatus(int playerNumber) { return geti(indexed("AbilityNo", playerNumber), 1); }
void PrefsManager::SetAbalityStatus(int playerNumber, int PlayerVal) { seti(indexed("AbilityNo", playerNumber), PlayerVal); }
int PrefsManager::GetTryAnimal() { return geti("TryAnimal", 0); }
void PrefsManager::SetTryAnimal(int PlayerVal) { seti("TryAnimal", PlayerVal); }
int PrefsManager::GetTryAnimalNo() { return geti("TryAnimalNo", 0); }
void PrefsManager::SetTryAnimalNo(int PlayerVal) { seti("TryAnimalNo", PlayerVal); }
int PrefsManager::GetFreeModeStatus() { return geti("FreeModeunlock", 0); }
void PrefsManager::SetFreeModeStatus(int PlayerVal) { seti("FreeModeunlock", PlayerVal); }
int PrefsManager::GetFirstTimeGame() { return geti("FirstTimeGame", 0); }
void PrefsManager::SetFirstTimeGame(int value) { seti("FirstTimeGame", value); }
int PrefsManager::GetComeForSelection() { return geti("ComeForSelection", 0); }
void PrefsManager::SetComeForSelection(int PlayerVal) { seti("ComeForSelection", PlayerVal); }
int PrefsManager::GetComeFromSplash() { return geti("ComeFromSplash", 0); }
void PrefsManager::SetComeFromSplash(int PlayerVal) { seti("ComeFromSplash", PlayerVal); }
int PrefsManager::GetTutorial() { return geti("TutorialShow", 0); }
void PrefsManager::SetTutorial(int value) { seti("TutorialShow", value); }
int PrefsManager::GetPrivacyPolicy() { return geti("policy", 0); }
void PrefsManager::SetPrivacyPolicy(int value) { seti("policy", value); }
int PrefsManager::GetRateUs() { return geti("RateUs", 0); }
void PrefsManager::SetRateUs(int PlayerVal) { seti("RateUs", PlayerVal); }
int PrefsManager::GetGameQuality() { return geti("Quality", 6); }
void PrefsManager::SetGameQuality(int quality) { seti("Quality", quality); }
// Kept as a float, unlike the int settings above, and reads 1.0 until set.
float PrefsManager::GetSound() { return store().getFloat("sounds", 1.0f); }
void PrefsManager::SetSound(float AdValue) { store().setFloat("sounds", AdValue); }

} // namespace profile
