#pragma once
// The first screen of the menu scene: menu music, the coin balance, the privacy-policy question, the
// settings (quality, volume, sound on/off), the daily-reward prizes, rate us, more games and quit.
//
// Each time the menu scene is entered the enable step picks the graphics quality from the device's memory
// (replacing the player's earlier choice, with fog only on the high level) and the start step applies it.
#include "engine/engine.h"
#include "menus/menu_links.h"
#include "platform/loading/daily_reward_calendar.h"

#include <cstdint>
#include <string>

namespace engine {
class Slider;
class Text;
} // namespace engine

namespace menus {

class MainMenuManager : public engine::Component {
public:
    // The menu whose start step ran last; empty before.
    static engine::Ref<MainMenuManager> instance();

    engine::Ref<engine::GameObject> ExitDialog;
    engine::Ref<engine::GameObject> settingPannel;
    engine::Ref<engine::GameObject> Modes;
    engine::Ref<engine::GameObject> PrivacyDialog;
    engine::Ref<engine::GameObject> ModeSelection;
    engine::Ref<engine::GameObject> errorOnMode;
    engine::Ref<engine::GameObject> lMark, MMark, HMark;
    // 0-1; while the menu is enabled each change of it is SettingVolume().
    engine::Ref<engine::Slider> volume_value;
    engine::Ref<engine::Text> CoinText;
    bool isStart = false;

    std::string privacyPolicyUrl = links::kPrivacyPolicyUrl;
    std::string storeDetailsUrl = links::kStoreDetailsUrl;
    std::string packageName = links::kPackageName;
    std::string developerPageUrl = links::kDeveloperPageUrl;

    static constexpr int kLowQuality = 1, kMediumQuality = 3, kHighQuality = 6;
    static constexpr int kLowMemoryMb = 3072, kHighMemoryMb = 4096;
    static constexpr float kMusicShare = 0.3f;  // music plays at this share of the master volume
    static constexpr int kFreeModeLevel = 5;    // "UNLOCKLEVEL" from which free mode opens here

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;

    void PlayButtonClick();
    void ShowModeSelection();
    void FreeMode();
    void ChallangeMode(int modselect);
    void ModeSelected(int modselect);
    void AcceptPolicy();
    void ShowPrivacyDialog();
    void VisitWebSitePolicy();
    void ShowSettingsPanel();
    void BackfromSettingPannel();
    // 1 low, 3 medium, 6 high; another value is stored and applied (clamped by the engine) without a mark.
    void SetGraphicQuality(int value);
    void SettingVolume();
    void MuteEvent();
    void UnMuteEvent();
    void QuitBtnEvent();
    void Yes();
    void No();
    void RateUsButtonEvent();
    void MoreGamesEvent();
    // A button's own object to close; null is ignored.
    void CloseAds(engine::GameObject* objectHide);
    void ShowDebugger();
    // The memory-based quality of the enable step.
    void ManagePostEffect();
    // The calendar's claim: the prize of `Day` (1-7); another day is logged and grants nothing.
    void Claim(int Day);

    // The click of the sound manager; ClickSound and ButtonSound are silent without one, PlayOneShot warns.
    static void ClickSound();
    static void PlayOneShot();
    static void ButtonSound();

    // The store page this menu's rate button opens.
    std::string storePageUrl() const;

private:
    void openPage(const std::string& url, const char* what);

    platform::loading::DailyRewardCalendar::Subscription claimSubscription_ = 0;
    std::uint64_t volumeListener_ = 0;
};

// The main menu's, rate-us and background-walker operations (CloseAds takes an object: buttons bind it in code).
void bindMainMenuOperations(engine::Operations& ops);

} // namespace menus
