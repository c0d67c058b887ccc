/*
 * Lets the player browse a roster of animals, unlock them with coins or videos, try one, and go on
 * to the level or loading screen. ShowPlayer() is the centre: it makes one animal current, stores
 * it in the profile and sets lock, price, buttons and stat bars from the profile and the roster.
 * selectedDogValue is the browsing position and ActivePlayer the animal shown, which purchases and
 * video counts apply to; callers of ShowPlayer() keep the first in step. Canvas changes are made
 * by switching objects on and off, so each transition sets every canvas it depends on.
 */
#include "menus/player_selection_manager.h"

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/operations.h"
#include "engine/transform.h"
#include "menus/loading_bars.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"
#include "rewards/analytics.h"

#include <string>

namespace menus {

using profile::PrefsManager;

namespace {

struct Registered {
    engine::Ref<PlayerSelectionManager> instance;
};

void setActive(const engine::Ref<engine::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

// The label of a panel or button: the first text at or below it.
engine::Text* labelOf(const engine::Ref<engine::GameObject>& o) {
    // The flag passed is meant to reach inactive children too, since a panel's text is set while
    // the panel may still be hidden.
    return o ? o->getComponentInChildren<engine::Text>(true) : nullptr;
}

constexpr const char* kPurchased = "      You have successfully Unlocked Lion.";
constexpr const char* kRewarded = "    You are rewarded 500 coins.";

} // namespace

engine::Ref<PlayerSelectionManager> PlayerSelectionManager::instance() {
    return engine::Engine::current().statics<Registered>().instance;
}

// Part of the saved data: another spelling would make every stored video count read as 0.
std::string PlayerSelectionManager::videoCountKey(int animal) { return "GetRickshwaVideoCount" + std::to_string(animal); }

int PlayerSelectionManager::videoCount(int animal) const {
    const int stored = engine().prefs().getInt(videoCountKey(animal), 0);
    if (stored < 0) {
        engine().log().warning("PlayerSelectionManager: stored " + videoCountKey(animal) + " is " +
                               std::to_string(stored) + "; counting from 0");
        return 0;
    }
    return stored;
}

// Turns any outside index into one that can be used on the roster, except when the roster is
// empty: then the 0 it returns is not valid either, which is why ShowPlayer() tests for that
// first.
int PlayerSelectionManager::checkedAnimal(int val, const char* what) const {
    if (val >= 0 && val < static_cast<int>(AllPlayer.size())) return val;
    engine().log().warning(std::string("PlayerSelectionManager: ") + what + " " + std::to_string(val) +
                           " is not an animal of the roster (0-" + std::to_string(AllPlayer.size()) +
                           " exclusive); showing animal 0");
    return 0;
}

void PlayerSelectionManager::click() {
    if (auto sounds = profile::SoundManager::Instance()) sounds->PlayOneShotSounds(sounds->click);
}

void PlayerSelectionManager::showCoins() {
    if (coinText) coinText->text = std::to_string(PrefsManager::GetCoinsValue());
}

void PlayerSelectionManager::awake() { engine().statics<Registered>().instance = this; }

void PlayerSelectionManager::onDestroy() {
    auto& registered = engine().statics<Registered>().instance;
    // Clears the slot only if it still points here. If another manager registered before this one
    // was destroyed, its registration stays.
    if (registered.get() == this) registered = nullptr;
}

void PlayerSelectionManager::start() {
    // Registers again after awake(), so among several managers the one whose start ran last is the
    // one found.
    engine().statics<Registered>().instance = this;
    showCoins();
    setActive(nextBtn, true);
    setActive(backBtn, true);
    setActive(Env, true);
    engine().time().setTimeScale(1.0f);
    if (PrefsManager::GetFirstTimeGame() != 0) setActive(DailyReward, true);
    // A one-time request to open on the level screen. It is cleared once served, so the next start
    // shows the menu as usual.
    if (PrefsManager::GetComeForSelection() == 1) {
        setActive(levelSelectionCanvas, true);
        setActive(menuCanvas, false);
        setActive(dogSelectionCanvas, false);
        PrefsManager::SetComeForSelection(0);
    }
}

void PlayerSelectionManager::update() { showCoins(); }

// Clears every ability before setting those of the animal, otherwise abilities of the animal shown
// before would carry over. An index outside the roster leaves them all at 0.
void PlayerSelectionManager::setAbilities(int animal) {
    for (int a = 0; a < kPlayerAbilityCount; ++a) PrefsManager::SetAbilityState(a, 0);
    if (animal < 0 || animal >= static_cast<int>(AllPlayer.size())) return;
    for (PlayerAbility a : AllPlayer[static_cast<std::size_t>(animal)].Abilities)
        PrefsManager::SetAbilityState(static_cast<int>(a), 1);
}

void PlayerSelectionManager::setPriceTag(bool on) {
    if (!PriceText) return;
    // The text sits inside the tag, so the parent is switched to hide the tag's background
    // together with the number.
    if (auto* tag = PriceText->gameObject().transform().parent()) tag->gameObject().setActive(on);
}

// Changes the buttons only, not the profile, which is why it also serves an animal that is merely
// on trial.
void PlayerSelectionManager::showUnlocked() {
    setActive(lockSprite, false);
    setPriceTag(false);
    setActive(Play, true);
    setActive(unlockPlayerButton, false);
    setActive(tryButton, false);
    setActive(UnlockButton, false);
}

void PlayerSelectionManager::setUnlockLabel(int count, int need) {
    if (auto* label = labelOf(UnlockButton)) label->text = std::to_string(count) + " / " + std::to_string(need);
}

void PlayerSelectionManager::hideDisplayModels(int upTo) {
    for (int i = 0; i < upTo && i < static_cast<int>(AllPlayer.size()); ++i)
        setActive(AllPlayer[static_cast<std::size_t>(i)].PlayerObject, false);
}

// An index outside the roster falls back to animal 0. The stored selection changes even for a
// locked animal, and TryAnimal() relies on that to know which one is being tried. selectedDogValue
// is not touched here.
void PlayerSelectionManager::ShowPlayer(int val) {
    if (AllPlayer.empty()) {
        engine().log().error("PlayerSelectionManager: the roster is empty; nothing to show");
        return;
    }
    val = checkedAnimal(val, "animal");
    const PlayerProperties& animal = AllPlayer[static_cast<std::size_t>(val)];
    setActive(Env, true);
    ActivePlayer = val;
    if (PriceText) PriceText->text = std::to_string(animal.Price);

    // Animal 0 counts as unlocked without any stored state, so a fresh profile has something to
    // play.
    if (val == 0 || PrefsManager::GetPlayerState(val) != 0) {
        showUnlocked();
        setAbilities(val);
    } else {
        setPriceTag(true);
        setActive(lockSprite, true);
        setActive(Play, false);
        setActive(unlockPlayerButton, true);
        // Count is the number of videos that unlock the animal. With 3 and one already watched,
        // the label reads "1 / 3"; with 0 the try button is offered instead.
        if (animal.Count >= 1) {
            setActive(UnlockButton, true);
            setUnlockLabel(videoCount(val), animal.Count);
            setActive(tryButton, false);
        } else {
            setActive(UnlockButton, false);
            setActive(tryButton, true);
        }
    }
    // Must follow the lock handling above, as it overrides the locked look for the animal on trial
    // while its stored state stays locked.
    if (PrefsManager::GetTryAnimal() == 1 && PrefsManager::GetTryAnimalNo() == val) showUnlocked();

    // Hides every model before the chosen one is switched on below; the other way round would hide
    // that one too.
    hideDisplayModels(static_cast<int>(AllPlayer.size()));
    PrefsManager::SetSelectedPlayerValue(val);
    setActive(animal.PlayerObject, true);
    if (Tiger_Description) Tiger_Description->text = animal.PlayerDescription;
    if (Tiger_Name) Tiger_Name->text = animal.PlayerName;

    for (std::size_t i = 0; i < sp_bar.size(); ++i) {
        if (!sp_bar[i]) continue;
        // A bar the animal has no value for reads empty rather than keeping the last animal's.
        const int value = i < animal.SpecificationValue.size() ? animal.SpecificationValue[i] : 0;
        // Restarts the bar from empty. A value of 70 fills it to 0.7 in 70 / 60, or about 1.2
        // seconds, beside the label "70/100".
        if (auto* fill = sp_bar[i]->getComponent<filled>()) fill->SetEndpoint(static_cast<float>(value));
        auto& bar = sp_bar[i]->transform();
        if (bar.childCount() >= 2)
            if (auto* label = bar.child(1).gameObject().getComponent<engine::Text>())
                label->text = std::to_string(value) + "/100";
    }
    // Both arrows come back on here, so a caller that wants one hidden has to do it after this
    // method returns.
    setActive(nextBtn, true);
    setActive(backBtn, true);
}

void PlayerSelectionManager::OnNextPressed() {
    click();
    const int last = static_cast<int>(AllPlayer.size()) - 1;
    if (selectedDogValue < last) {
        // A position left out of range (a field set by hand) restarts from the nearest end.
        selectedDogValue = selectedDogValue < 0 ? 0 : selectedDogValue + 1;
        ShowPlayer(selectedDogValue);
        // With eight animals, the step from 6 to 7 reaches the last position and hides the next
        // arrow. At the end the method only clicks.
        setActive(nextBtn, selectedDogValue != last);
        setActive(backBtn, true);
    }
}

void PlayerSelectionManager::OnBackPressed() {
    click();
    if (selectedDogValue > 0) {
        const int last = static_cast<int>(AllPlayer.size()) - 1;
        // A position past the end moves to the last animal: with eight animals, 12 becomes 7,
        // while 3 becomes 2.
        selectedDogValue = selectedDogValue > last ? last : selectedDogValue - 1;
        // Reached only with an empty roster, where the last index is -1.
        if (selectedDogValue < 0) return;
        ShowPlayer(selectedDogValue);
        setActive(nextBtn, true);
        setActive(backBtn, selectedDogValue != 0);
    }
}

// Takes the price from the roster entry on display, so the button needs no price of its own.
void PlayerSelectionManager::UnlockSelectedDog() {
    if (ActivePlayer < 0 || ActivePlayer >= static_cast<int>(AllPlayer.size())) {
        engine().log().warning("PlayerSelectionManager: no animal " + std::to_string(ActivePlayer) + " to buy");
        return;
    }
    UnlockDog(AllPlayer[static_cast<std::size_t>(ActivePlayer)].Price);
}

// The price comes from the caller, but the animal bought is always ActivePlayer. Having exactly
// the price is enough: 5000 coins against 5000 leaves 0. With too few coins only the notice
// appears and the profile stays as it was.
void PlayerSelectionManager::UnlockDog(int dogVal) {
    click();
    const int coins = PrefsManager::GetCoinsValue();
    if (coins < dogVal) {
        setActive(notCash, true);
        return;
    }
    PrefsManager::SetPlayerState(ActivePlayer, 1);
    PrefsManager::SetCoinsValue(coins - dogVal);
    // Comes after the new balance is stored, because it refreshes the coin text from the profile.
    Success_purchase();
    PrefsManager::SetLastUnlockPlayer(ActivePlayer);
    setPriceTag(false);
    setAbilities(ActivePlayer);
}

void PlayerSelectionManager::Success_purchase() {
    if (ActivePlayer >= 0 && ActivePlayer < static_cast<int>(AllPlayer.size())) {
        const auto& model = AllPlayer[static_cast<std::size_t>(ActivePlayer)].PlayerObject;
        // The animator is looked for on the model's first child, not on the model itself; a model
        // without either is simply not animated.
        if (model && model->transform().childCount() > 0)
            if (auto* anim = model->transform().child(0).gameObject().getComponent<engine::Animator>())
                anim->setBool("win", true);
    }
    setActive(successPannel, true);
    if (auto* label = labelOf(successPannel)) label->text = kPurchased;
    // Closes the panel by operation name after kPanelSeconds, so the string has to match the name
    // registered below.
    invoke("Offsuccess", kPanelSeconds);
    setActive(lockSprite, false);
    setActive(tryButton, false);
    setActive(UnlockButton, false);
    setActive(unlockPlayerButton, false);
    setActive(Play, true);
    showCoins();
}

// Counts one more watched video for the animal on display. The count is saved before the check, so
// progress towards an unlock is kept when the player leaves. With a need of 3 and 2 stored, this
// call writes 3, shows "3 / 3" and unlocks. Outside the roster the need is 0, which never unlocks.
void PlayerSelectionManager::WatchStatus() {
    const int animal = ActivePlayer;
    const int count = videoCount(animal) + 1;
    engine().prefs().setInt(videoCountKey(animal), count);
    engine().log().debug("Watch Status Called");
    const int need = animal >= 0 && animal < static_cast<int>(AllPlayer.size())
                         ? AllPlayer[static_cast<std::size_t>(animal)].Count
                         : 0;
    setUnlockLabel(count, need);
    // A count already past the need (the roster asked for fewer videos since) unlocks too; an animal that
    // asks for no videos is only ever tried.
    if (need >= 1 && count >= need) {
        PrefsManager::SetPlayerState(animal, 1);
        setActive(UnlockPanel, true);
        setAbilities(animal);
        rewards::sendEvent("Rewarded_Lion_unlocked_On_Selection");
    }
}

// Opens the animal for play without unlocking it: the trial flag and number are stored, but the
// player state is not. ShowPlayer() then keeps showing that animal as playable while the flag is
// 1.
void PlayerSelectionManager::TryAnimal() {
    showUnlocked();
    PrefsManager::SetTryAnimalNo(PrefsManager::GetSelectedPlayerValue());
    setActive(UnlockPanel, true);
    PrefsManager::SetTryAnimal(1);
    rewards::sendEvent("Rewarded_Lion_On_Try_");
    setAbilities(PrefsManager::GetSelectedPlayerValue());
}

void PlayerSelectionManager::GiveVideoReward() {
    // The sum goes through addClamped() to limit the balance, and must be stored before
    // showCoins() reads it back.
    PrefsManager::SetCoinsValue(profile::rules::addClamped(PrefsManager::GetCoinsValue(), kVideoReward));
    setActive(successPannel, true);
    if (auto* label = labelOf(successPannel)) label->text = kRewarded;
    invoke("Offsuccess", kPanelSeconds);
    showCoins();
}

void PlayerSelectionManager::OffNoCash() { setActive(notCash, false); }
void PlayerSelectionManager::Offsuccess() { setActive(successPannel, false); }
// Closing this panel also starts the game, both after a trial and after an unlock by video.
void PlayerSelectionManager::OffUnlockPanel() {
    setActive(UnlockPanel, false);
    LoadGamePlay();
}

// Chooses the first animal in one of three ways: free mode starts at 0, a non-zero FlowType uses
// the animal that belongs to the current level, and otherwise the last unlocked one is shown. Each
// branch sets selectedDogValue as well, so the arrows continue from the animal on screen.
void PlayerSelectionManager::RedirectToDogSelection() {
    click();
    setActive(dogSelectionCanvas, true);
    setActive(menuCanvas, false);
    setActive(levelSelectionCanvas, false);
    if (PrefsManager::GetGameMode() == profile::rules::kFreeMode) {
        ShowPlayer(0);
        selectedDogValue = 0;
    } else if (FlowType != 0) {
        // With ten level animals, level 1 gives 0, level 10 gives 9 and level 11 gives 0 again.
        // Level 0 gives (-1 + 10) % 10 = 9.
        const int level = PrefsManager::GetCurrentLevel();
        // A floor modulo: a stored level of 0 or below still names one of the ten animals.
        CurrentLevelAnimal = ((level - 1) % kLevelAnimals + kLevelAnimals) % kLevelAnimals;
        // The roster may hold fewer animals than the level cycle, in which case the missing ones
        // become animal 0.
        CurrentLevelAnimal = checkedAnimal(CurrentLevelAnimal, "level animal");
        ShowPlayer(CurrentLevelAnimal);
        selectedDogValue = CurrentLevelAnimal;
        // Hidden on levels 1 and 21, the first of the normal and snow sets.
        setActive(SpecialLionText, !(level == 1 || level == 21));
    } else {
        // The stored number can exceed the roster: the day 7 prize writes 7, which a roster of
        // seven animals (0-6) does not have.
        selectedDogValue = checkedAnimal(PrefsManager::GetLastUnlockPlayer(), "stored UnlockLastPlayer");
        ShowPlayer(selectedDogValue);
    }
    setActive(MainmenuCamera, false);
    setActive(MainMenuTiger, false);
    setActive(SelectionCamera, true);
}

void PlayerSelectionManager::SetLevelValue(int lValue) {
    click();
    // Stored before the redirect, which derives the level's animal from it.
    PrefsManager::SetCurrentLevel(lValue);
    RedirectToDogSelection();
}

void PlayerSelectionManager::ModeSelection() {
    click();
    setActive(levelSelectionCanvas, true);
    setActive(menuCanvas, false);
    setActive(dogSelectionCanvas, false);
}

void PlayerSelectionManager::BackFromMode() {
    click();
    setActive(levelSelectionCanvas, false);
    setActive(dogSelectionCanvas, false);
    setActive(menuCanvas, true);
}

// Reverses the camera and model switches made by RedirectToDogSelection(). The selection models
// are hidden separately, as they are not switched off with the canvas here.
void PlayerSelectionManager::BackToMainCanvas() {
    click();
    setActive(dogSelectionCanvas, false);
    setActive(menuCanvas, true);
    setActive(MainmenuCamera, true);
    setActive(MainMenuTiger, true);
    setActive(SelectionCamera, false);
    hideDisplayModels(kDisplayModels);
}

void PlayerSelectionManager::BackToLevelsCanvas() {
    click();
    setActive(dogSelectionCanvas, false);
    setActive(levelSelectionCanvas, true);
    setActive(menuCanvas, false);
    setActive(MainmenuCamera, true);
    setActive(MainMenuTiger, true);
    setActive(SelectionCamera, false);
    hideDisplayModels(kDisplayModels);
    // In free mode the way back leads to the choice of mode, so that screen is opened along with
    // the level canvas.
    if (PrefsManager::GetGameMode() == profile::rules::kFreeMode) setActive(ModeScreen, true);
}

void PlayerSelectionManager::BackFromLevelScreen() {
    click();
    setActive(levelSelectionCanvas, false);
    setActive(dogSelectionCanvas, true);
    // Shows the stored animal again, which also restores its model, buttons and bars.
    // selectedDogValue keeps its value.
    ShowPlayer(PrefsManager::GetSelectedPlayerValue());
}

void PlayerSelectionManager::Ps_PlayEvent() {
    click();
    hideDisplayModels(kDisplayModels);
    if (ls_cointext) ls_cointext->text = std::to_string(PrefsManager::GetCoinsValue());
    LoadGamePlay();
}

void PlayerSelectionManager::SelectDogPlay() { LoadGamePlay(); }

// Starting the game means nothing more than switching the loading screen on, so without one the
// player stays here and an error is logged.
void PlayerSelectionManager::LoadGamePlay() {
    if (!LOADING) {
        engine().log().error("PlayerSelectionManager: no loading screen to start the game with");
        return;
    }
    LOADING->setActive(true);
}

// Skips both selection screens. Mode, level and set are written before the loading screen appears,
// so that they are in place for whatever it loads.
void PlayerSelectionManager::ForTutorialPlay() {
    setActive(levelSelectionCanvas, true);
    setActive(menuCanvas, false);
    PrefsManager::SetGameMode(std::string(profile::rules::kLevelsMode));
    PrefsManager::SetCurrentLevel(1);
    PrefsManager::SetLevelMode(0);
    LoadGamePlay();
}

void SelectPlayer::SelectCustomPlayer(engine::GameObject& game) {
    engine().log().debug("Selected Custom Player here " + game.name());
}

// Scene events and by-name calls use these strings, among them "RedirectToDogSelection" from the
// main menu and "Offsuccess" from the timers above. A method left out here cannot be reached that
// way.
void bindPlayerSelectionOperations(engine::Operations& ops) {
    using P = PlayerSelectionManager;
    ops.type<P>("PlayerSelectionManager")
        .op("ShowPlayer", &P::ShowPlayer)
        .op("OnNextPressed", &P::OnNextPressed)
        .op("OnBackPressed", &P::OnBackPressed)
        .op("UnlockSelectedDog", &P::UnlockSelectedDog)
        .op("UnlockDog", &P::UnlockDog)
        .op("Success_purchase", &P::Success_purchase)
        .op("TryAnimal", &P::TryAnimal)
        .op("WatchStatus", &P::WatchStatus)
        .op("GiveVideoReward", &P::GiveVideoReward)
        .op("OffNoCash", &P::OffNoCash)
        .op("Offsuccess", &P::Offsuccess)
        .op("OffUnlockPanel", &P::OffUnlockPanel)
        .op("RedirectToDogSelection", &P::RedirectToDogSelection)
        .op("SetLevelValue", &P::SetLevelValue)
        .op("ModeSelection", &P::ModeSelection)
        .op("BackFromMode", &P::BackFromMode)
        .op("BackToMainCanvas", &P::BackToMainCanvas)
        .op("BackToLevelsCanvas", &P::BackToLevelsCanvas)
        .op("BackFromLevelScreen", &P::BackFromLevelScreen)
        .op("Ps_PlayEvent", &P::Ps_PlayEvent)
        .op("SelectDogPlay", &P::SelectDogPlay)
        .op("LoadGamePlay", &P::LoadGamePlay)
        .op("ForTutorialPlay", &P::ForTutorialPlay);
    ops.type<SelectPlayer>("SelectPlayer");
}

} // namespace menus
