#pragma once
// The animal-selection screen of the menu scene: a carousel over the roster of big cats, each shown with its
// name, description, price and stat bars on the selection stage. Animal 0 is always playable; any other is
// bought with coins, unlocked by a number of rewarded videos, or (when it asks for no videos) tried for one
// game after one video. The animal on show is stored as "SELECTEDPlayer", which dresses the player's animal
// in the gameplay scene. The screen also switches the menu scene's three canvases and starts the game.
//
// The profile is outside input: a stored animal number past the roster or a negative video count is logged
// and the screen falls back to animal 0 / a count of 0 instead of trusting it.
#include "engine/engine.h"
#include "engine/ui.h"

#include <string>
#include <vector>

namespace menus {

// The abilities an animal brings; the value is the n of the "Ability" + n profile flags.
enum class PlayerAbility { FireRing = 0, SnowRing = 1, FireBall = 2, StoneTrando = 3, Venom = 4 };
inline constexpr int kPlayerAbilityCount = 5;

// One roster entry, filled in by the scene from the roster data.
struct PlayerProperties {
    std::string PlayerName;
    engine::Ref<engine::GameObject> PlayerObject; // display model; its first child animates the "win" flag
    std::string PlayerDescription;
    int Price = 0;
    int Count = 0; // videos to unlock; 0 offers a one-game try instead
    std::vector<int> SpecificationValue; // 0-100, one per stat bar
    std::vector<PlayerAbility> Abilities;
};

class PlayerSelectionManager : public engine::Component {
public:
    // The screen of the loaded menu scene, or null.
    static engine::Ref<PlayerSelectionManager> instance();

    std::vector<PlayerProperties> AllPlayer;
    engine::Ref<engine::GameObject> unlockPlayerButton;
    engine::Ref<engine::GameObject> nextBtn, backBtn;
    engine::Ref<engine::GameObject> dogSelectionCanvas, menuCanvas, levelSelectionCanvas;
    engine::Ref<engine::GameObject> lockSprite;
    engine::Ref<engine::GameObject> LOADING;
    engine::Ref<engine::GameObject> Play;
    engine::Ref<engine::GameObject> notCash;
    engine::Ref<engine::GameObject> successPannel; // has a text label below it
    engine::Ref<engine::GameObject> DailyReward;
    engine::Ref<engine::GameObject> tryButton;
    engine::Ref<engine::GameObject> UnlockButton; // has a text label below it
    engine::Ref<engine::GameObject> UnlockPanel;
    engine::Ref<engine::GameObject> Env;
    engine::Ref<engine::GameObject> MainmenuCamera, SelectionCamera;
    engine::Ref<engine::GameObject> MainMenuTiger;
    engine::Ref<engine::GameObject> SpecialLionText;
    engine::Ref<engine::GameObject> ModeScreen;
    engine::Ref<engine::Text> PriceText; // its parent is the price tag
    engine::Ref<engine::Text> coinText, ls_cointext;
    engine::Ref<engine::Text> Tiger_Description, Tiger_Name;
    std::vector<engine::Ref<engine::GameObject>> sp_bar; // a `filled` each, a text label as second child
    int selectedDogValue = 0;
    int ActivePlayer = 1;
    int CurrentLevelAnimal = 0;
    int FlowType = 0; // 0 opens on the last unlocked animal, else on the level's own animal

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Carousel and unlocking.
    void ShowPlayer(int val);
    void OnNextPressed();
    void OnBackPressed();
    void UnlockSelectedDog();
    void UnlockDog(int dogVal);
    void Success_purchase();
    void TryAnimal();   // reward code 10
    void WatchStatus(); // reward code 13
    void GiveVideoReward();
    void OffNoCash();
    void Offsuccess();
    void OffUnlockPanel();

    // Navigation.
    void RedirectToDogSelection();
    void SetLevelValue(int lValue);
    void ModeSelection();
    void BackFromMode();
    void BackToMainCanvas();
    void BackToLevelsCanvas();
    void BackFromLevelScreen();
    void Ps_PlayEvent();
    void SelectDogPlay();
    void LoadGamePlay();
    void ForTutorialPlay();

    // The videos watched toward unlocking `animal` (stored; a negative value reads as 0 and is logged).
    int videoCount(int animal) const;
    static std::string videoCountKey(int animal);

    static constexpr int kVideoReward = 500;
    static constexpr float kPanelSeconds = 3.0f;
    static constexpr int kDisplayModels = 9; // entries whose models the back and play operations hide
    static constexpr int kLevelAnimals = 10; // levels propose animals 0-9 in turn

private:
    // `val` when it names a roster entry, else 0 with a warning naming `what`.
    int checkedAnimal(int val, const char* what) const;
    void setAbilities(int animal);
    void setPriceTag(bool on);
    void showUnlocked();
    void setUnlockLabel(int count, int need);
    void hideDisplayModels(int upTo);
    void showCoins();
    void click();
};

// A stand-in for choosing a custom animal; it only reports the object it was given.
class SelectPlayer : public engine::Component {
public:
    void SelectCustomPlayer(engine::GameObject& game);
};

// Registers the screen's operations (TryAnimal and WatchStatus are what the reward grants call by name).
void bindPlayerSelectionOperations(engine::Operations& ops);

} // namespace menus
