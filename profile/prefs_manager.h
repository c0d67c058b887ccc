#pragma once
// The player profile: one getter and one setter per key of the store. Nothing is cached; every getter reads
// the store and every setter writes it at once, so what one scene writes the next one sees.
#include <string>

namespace profile {

class PrefsManager {
public:
    PrefsManager() = delete;

    static int GetCurrentLevel();
    static void SetCurrentLevel(int levelValue);
    static std::string GetGameMode();
    static void SetGameMode(const std::string& gamemode);
    static int GetLevelMode();
    static void SetLevelMode(int quality);
    static int GetLevelLocking();
    static void SetLevelLocking(int AdValue);
    static int GetSnowLevelLocking();
    static void SetSnowLevelLocking(int AdValue);
    static int GetDesertLevelLocking();
    static void SetDesertLevelLocking(int AdValue);
    static int GetCoinsValue();
    static void SetCoinsValue(int coinsValue);
    static int GetSelectedPlayerValue();
    static void SetSelectedPlayerValue(int selectedPlayerVal);

    static int GetPlayerState(int playerNumber);
    // Writes "player" + playerNumber, then "UnlockLastPlayer" = playerNumber whatever the value.
    static void SetPlayerState(int playerNumber, int PlayerVal);
    // Unlocks animals 1 .. totalPlayer - 1 and records totalPlayer - 1 as the last one unlocked. A count
    // outside 1-kMaxUnlockCount is refused with an error line and writes nothing.
    static void UnLockAllVehicle(int totalPlayer);
    static constexpr int kMaxUnlockCount = 1000;
    static int GetLastUnlockPlayer();
    static void SetLastUnlockPlayer(int PlayerVal);

    // "Ability" + n: flags indexed by PlayerAbility.
    static void SetAbilityState(int playerNumber, int PlayerVal);
    static int GetAbilityState(int playerNumber);
    // "AbilityNo" + n: charges indexed by ability slot.
    static int GetAbilityStatus(int playerNumber);
    static void SetAbalityStatus(int playerNumber, int PlayerVal);

    static int GetTryAnimal();
    static void SetTryAnimal(int PlayerVal);
    static int GetTryAnimalNo();
    static void SetTryAnimalNo(int PlayerVal);
    static int GetFreeModeStatus();
    static void SetFreeModeStatus(int PlayerVal);
    static int GetFirstTimeGame();
    static void SetFirstTimeGame(int value);
    static int GetComeForSelection();
    static void SetComeForSelection(int PlayerVal);
    static int GetComeFromSplash();
    static void SetComeFromSplash(int PlayerVal);
    static int GetTutorial();
    static void SetTutorial(int value);
    static int GetPrivacyPolicy();
    static void SetPrivacyPolicy(int value);
    static int GetRateUs();
    static void SetRateUs(int PlayerVal);
    static int GetGameQuality();
    static void SetGameQuality(int quality);
    static float GetSound();
    static void SetSound(float AdValue);
};

} // namespace profile
