/*
 * Runs the main menu: button operations show or hide panels, write the player's choices to the
 * profile, and hand over to animal selection by name. Enabling subscribes to the reward calendar
 * and the volume slider and picks a quality; start then registers the instance, applies the stored
 * volume and quality, and opens the privacy question if it is unanswered. The profile is the
 * shared state, so a choice has to be stored before the next screen is called, which reads it from
 * there.
 */
#include "menus/main_menu_manager.h"

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/operations.h"
#include "engine/ui.h"
#include "level/by_name_calls.h"
#include "menus/main_menu_live_positions.h"
#include "menus/rate_us.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"

#include <cmath>

namespace menus {

namespace {
// Holds the reference behind instance(), one per engine. The unnamed namespace keeps this type
// apart from the struct of the same name used for player selection, so the two never share a slot.
struct Registered {
    engine::Ref<MainMenuManager> instance;
};

engine::Application& app(engine::Engine& e) { return e.service<engine::Application>(); }

// The profile is outside input: a volume that is not a number plays as silence rather than poisoning the
// listener and the slider.
float storedVolume() {
    // A stored NaN or infinity is read as 0 here, but the profile keeps its value until the volume
    // is next saved.
    const float v = profile::PrefsManager::GetSound();
    return std::isfinite(v) ? v : 0.0f;
}

void setSource(engine::GameObject* object, bool on) {
    if (!object) return;
    if (auto* source = object->getComponent<engine::AudioSource>()) source->setEnabled(on);
}

void setShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->setActive(shown);
}

struct DailyPrize {
    int day;
    int coins;
};
// Day to coins. Days 2 and 7 are absent because Claim() handles them separately as animal prizes.
constexpr DailyPrize kCoinPrizes[] = {{1, 1000}, {3, 5000}, {4, 10000}, {5, 20000}, {6, 25000}};
constexpr int kDayTwo = 2, kDayTwoAnimal = 2;
constexpr int kLastDay = 7, kLastDayAnimals = 7;
} // namespace

engine::Ref<MainMenuManager> MainMenuManager::instance() {
    return engine::Engine::current().statics<Registered>().instance;
}

// Both callbacks hold a Ref and test it before use instead of capturing the bare pointer, so a
// call that finds the reference empty does nothing.
void MainMenuManager::onEnable() {
    engine::Ref<MainMenuManager> self(this);
    claimSubscription_ = engine().service<platform::loading::DailyRewardCalendar>().subscribe([self](int day) {
        if (self) self->Claim(day);
    });
    if (volume_value) volumeListener_ = volume_value->addListener([self](float) {
        if (self) self->SettingVolume();
    });
    ManagePostEffect();
}

// Undoes the subscriptions of onEnable(). Without this, every further enable would add another
// one, and a single calendar claim would pay its prize several times. The handles go back to 0,
// which stands for "not subscribed".
void MainMenuManager::onDisable() {
    if (claimSubscription_) engine().service<platform::loading::DailyRewardCalendar>().unsubscribe(claimSubscription_);
    claimSubscription_ = 0;
    if (volume_value && volumeListener_) volume_value->removeListener(volumeListener_);
    volumeListener_ = 0;
}

void MainMenuManager::start() {
    engine().statics<Registered>().instance = this;
    const float sounds = storedVolume();
    if (auto sm = profile::SoundManager::Instance()) {
        sm->PlayAudio(sm->menuSound);
        // Music gets its own share on top of the listener volume set below: a stored 0.5 gives 0.5
        // * 0.3 = 0.15 here.
        sm->SetVolume(sounds * kMusicShare);
    } else {
        engine().log().debug("MainMenuManager: no sound manager, the menu plays without music");
    }
    app(engine()).setSleepTimeout(engine::Application::kNeverSleep);
    engine::AudioListener::setVolume(sounds);
    // The slider's listener is already attached by onEnable(), so a notifying set would run
    // SettingVolume() and write the profile just for showing the value.
    if (volume_value) volume_value->setValueWithoutNotify(sounds);
    // Fills the coin text now instead of waiting for the first frame update.
    update();
    isStart = true;
    // Reads back the quality that ManagePostEffect() stored during the enable step.
    SetGraphicQuality(profile::PrefsManager::GetGameQuality());
    ShowPrivacyDialog();
    if (profile::PrefsManager::GetComeFromSplash() == 1) {
        // Cleared before the banner calls, so they are made once per arrival from the splash
        // screen and not each time the menu starts.
        profile::PrefsManager::SetComeFromSplash(0);
        level::callIfPresent(engine(), "AdsManager_IS", "HideBanner");
        level::callIfPresent(engine(), "AdsMediatorManagerZR", "HideRectBanner");
    }
}

void MainMenuManager::update() {
    if (CoinText) CoinText->text = std::to_string(profile::PrefsManager::GetCoinsValue());
}

void MainMenuManager::PlayButtonClick() {
    ClickSound();
    setShown(ModeSelection, true);
}

void MainMenuManager::ShowModeSelection() {
    setShown(Modes, true);
    ClickSound();
}

void MainMenuManager::FreeMode() {
    ClickSound();
    // Only the level reached opens free mode here; an unlock bought on the level screen does not count.
    if (profile::PrefsManager::GetLevelLocking() < kFreeModeLevel) {
        // At level 4 the notice appears, the mode panel stays open and the profile is untouched;
        // level 5 passes.
        setShown(errorOnMode, true);
        return;
    }
    setShown(Modes, false);
    // Stored before the call, because RedirectToDogSelection() reads the game mode to decide which
    // animal to show first.
    profile::PrefsManager::SetGameMode(std::string(profile::rules::kFreeMode));
    level::callIfPresent(engine(), "PlayerSelectionManager", "RedirectToDogSelection");
}

void MainMenuManager::ChallangeMode(int modselect) {
    ClickSound();
    ModeSelected(modselect);
}

void MainMenuManager::ModeSelected(int modselect) {
    setShown(Modes, false);
    // The mode and the level set are both written before the redirect, which reads the mode.
    // modselect is stored as given, without a range check.
    profile::PrefsManager::SetGameMode(std::string(profile::rules::kLevelsMode));
    profile::PrefsManager::SetLevelMode(modselect);
    level::callIfPresent(engine(), "PlayerSelectionManager", "RedirectToDogSelection");
}

void MainMenuManager::AcceptPolicy() {
    profile::PrefsManager::SetPrivacyPolicy(1);
    setShown(PrivacyDialog, false);
    ClickSound();
}

void MainMenuManager::ShowPrivacyDialog() {
    // Reopens for as long as the stored answer is 0; AcceptPolicy() stores 1, after which this
    // call hides the dialog.
    setShown(PrivacyDialog, profile::PrefsManager::GetPrivacyPolicy() == 0);
}

void MainMenuManager::VisitWebSitePolicy() {
    openPage(privacyPolicyUrl, "privacy policy");
    ClickSound();
}

void MainMenuManager::ShowSettingsPanel() {
    setShown(settingPannel, true);
    ClickSound();
}

void MainMenuManager::BackfromSettingPannel() {
    setShown(settingPannel, false);
    ClickSound();
}

void MainMenuManager::SetGraphicQuality(int value) {
    // A value outside the three levels leaves the marks as they were, so the last recognised level
    // stays marked.
    if (value == kLowQuality || value == kMediumQuality || value == kHighQuality) {
        setShown(lMark, value == kLowQuality);
        setShown(MMark, value == kMediumQuality);
        setShown(HMark, value == kHighQuality);
    }
    profile::PrefsManager::SetGameQuality(value);
    app(engine()).setQualityLevel(value);
    if (!isStart) ClickSound();
}

void MainMenuManager::ManagePostEffect() {
    const int mb = app(engine()).systemMemorySize();
    // The bounds differ: 3072 MB is still low, 3073 to 4095 is medium, and 4096 is already high.
    const int level = mb <= kLowMemoryMb ? kLowQuality : (mb < kHighMemoryMb ? kMediumQuality : kHighQuality);
    SetGraphicQuality(level);
    app(engine()).setFog(level == kHighQuality);
}

// Runs for each slider change and saves at once, so there is no separate confirm step. Only the
// listener follows; the music share set in start() is not recomputed, since it is multiplied with
// the listener volume anyway.
void MainMenuManager::SettingVolume() {
    if (!volume_value) {
        engine().log().warning("MainMenuManager: SettingVolume without a volume slider");
        return;
    }
    const float v = volume_value->value();
    engine::AudioListener::setVolume(v);
    profile::PrefsManager::SetSound(v);
}

// Works on the tagged object and its first child only, switching off the audio source on each. The
// stored volume becomes 0 even if no tagged object is found.
void MainMenuManager::MuteEvent() {
    engine::GameObject* sm = engine().findWithTag("SoundManager");
    if (sm) {
        setSource(sm, false);
        if (sm->transform().childCount() > 0) setSource(&sm->transform().child(0).gameObject(), false);
    } else {
        engine().log().debug("MainMenuManager: no object tagged SoundManager to mute");
    }
    profile::PrefsManager::SetSound(0.0f);
}

void MainMenuManager::UnMuteEvent() {
    engine::GameObject* sm = engine().findWithTag("SoundManager");
    if (sm) {
        setSource(sm, true);
        if (sm->transform().childCount() > 0) setSource(&sm->transform().child(0).gameObject(), true);
    } else {
        engine().log().debug("MainMenuManager: no object tagged SoundManager to unmute");
    }
    ClickSound();
    // The level from before muting is not remembered: a player who had 0.4 comes back with 1.0 in
    // the profile.
    profile::PrefsManager::SetSound(1.0f);
}

void MainMenuManager::QuitBtnEvent() {
    setShown(ExitDialog, true);
    ClickSound();
}

void MainMenuManager::Yes() { app(engine()).quit(); }

void MainMenuManager::No() {
    setShown(ExitDialog, false);
    ClickSound();
}

std::string MainMenuManager::storePageUrl() const { return storeDetailsUrl + "?id=" + packageName; }

void MainMenuManager::RateUsButtonEvent() {
    ClickSound();
    openPage(storePageUrl(), "store");
}

void MainMenuManager::MoreGamesEvent() {
    ClickSound();
    openPage(developerPageUrl, "developer");
}

// `what` only names the page in the warning. An address emptied in the scene turns the button into
// a logged no-op.
void MainMenuManager::openPage(const std::string& url, const char* what) {
    if (url.empty()) {
        engine().log().warning(std::string("MainMenuManager: no ") + what + " page address is set");
        return;
    }
    app(engine()).openURL(url);
}

void MainMenuManager::CloseAds(engine::GameObject* objectHide) {
    if (objectHide) objectHide->setActive(false);
    ClickSound();
}

void MainMenuManager::ShowDebugger() { level::callIfPresent(engine(), "AdsManager_IS", "Test"); }

// Grants one prize per call and keeps no record of claimed days, so preventing a second claim is
// up to the caller. Day 3, for instance, adds 5000 coins through addClamped(), which limits the
// sum.
void MainMenuManager::Claim(int Day) {
    using profile::PrefsManager;
    for (const DailyPrize& p : kCoinPrizes) {
        if (p.day != Day) continue;
        PrefsManager::SetCoinsValue(profile::rules::addClamped(PrefsManager::GetCoinsValue(), p.coins));
        return;
    }
    if (Day == kDayTwo) {
        // The calendar's day-2 prize is that animal's picture; the claim only looks it up.
        engine().log().debug("MainMenuManager: day 2, animal 2 is " +
                             std::string(PrefsManager::GetPlayerState(kDayTwoAnimal) == 1 ? "unlocked" : "locked"));
        return;
    }
    if (Day == kLastDay) {
        // Starts at 1 because animal 0 needs no unlock: ShowPlayer() treats it as open whatever
        // its state. Storing 7 as the last unlocked animal makes selection open there when it
        // follows the last unlock.
        for (int n = 1; n <= kLastDayAnimals; ++n) PrefsManager::SetPlayerState(n, 1);
        PrefsManager::SetLastUnlockPlayer(kLastDayAnimals);
        return;
    }
    engine().log().error("MainMenuManager: the calendar claimed day " + std::to_string(Day) + ", which has no prize");
}

void MainMenuManager::ClickSound() {
    if (auto sm = profile::SoundManager::Instance()) sm->PlayOneShotSounds(sm->click);
}

void MainMenuManager::PlayOneShot() {
    if (auto sm = profile::SoundManager::Instance()) {
        sm->PlayOneShotSounds(sm->click);
        return;
    }
    // A static method has no component to ask for its engine, so it goes through the current one.
    engine::Engine::current().log().warning("MainMenuManager: no sound manager for the click");
}

void MainMenuManager::ButtonSound() { ClickSound(); }

// The strings are the names that scene events and by-name calls use, so renaming a method here
// must leave them unchanged or update every caller. The three click methods are static and are
// registered under a full "Type.Method" name instead.
void bindMainMenuOperations(engine::Operations& ops) {
    using M = MainMenuManager;
    ops.type<M>("MainMenuManager")
        .op("PlayButtonClick", &M::PlayButtonClick)
        .op("ShowModeSelection", &M::ShowModeSelection)
        .op("FreeMode", &M::FreeMode)
        .op("ChallangeMode", &M::ChallangeMode)
        .op("ModeSelected", &M::ModeSelected)
        .op("AcceptPolicy", &M::AcceptPolicy)
        .op("ShowPrivacyDialog", &M::ShowPrivacyDialog)
        .op("VisitWebSitePolicy", &M::VisitWebSitePolicy)
        .op("ShowSettingsPanel", &M::ShowSettingsPanel)
        .op("BackfromSettingPannel", &M::BackfromSettingPannel)
        .op("SetGraphicQuality", &M::SetGraphicQuality)
        .op("SettingVolume", &M::SettingVolume)
        .op("MuteEvent", &M::MuteEvent)
        .op("UnMuteEvent", &M::UnMuteEvent)
        .op("QuitBtnEvent", &M::QuitBtnEvent)
        .op("Yes", &M::Yes)
        .op("No", &M::No)
        .op("RateUsButtonEvent", &M::RateUsButtonEvent)
        .op("MoreGamesEvent", &M::MoreGamesEvent)
        .op("ShowDebugger", &M::ShowDebugger)
        .op("ManagePostEffect", &M::ManagePostEffect)
        .op("Claim", &M::Claim);
    ops.staticOp("MainMenuManager.ClickSound", &M::ClickSound);
    ops.staticOp("MainMenuManager.PlayOneShot", &M::PlayOneShot);
    ops.staticOp("MainMenuManager.ButtonSound", &M::ButtonSound);
    ops.type<RateUsHandler>("RateUsHandler")
        .op("FillImage", &RateUsHandler::FillImage)
        .op("RateUs", &RateUsHandler::RateUs)
        .op("LetterClick", &RateUsHandler::LetterClick);
    ops.type<ReviewManger>("ReviewManger");
    ops.type<RateUsPrompt>("RateUsPrompt");
    ops.type<MainMenuLivePositions>("MainMenuLivePositions").op("MoveNextPoint", &MainMenuLivePositions::MoveNextPoint);
}

} // namespace menus
