// The "MenuScene" (build index 1): the main menu, the level-selection screen and the animal selection, each
// its own canvas, over a stage with the roster's display models and a big cat walking behind the menu.
//
// The way to a level is the player's: play, the level screen, a level set, a level button, then the animal
// and its play button, which shows the loading screen; the loading screen loads "GamePlay". The level-complete
// screen comes back here with the level-selection canvas open.
#include "content/scenes.h"

#include "ads/ad_placements.h"
#include "content/gameplay_parts.h"
#include "content/gameplay_scene.h"
#include "content/promo_scene.h"
#include "engine/animator.h"
#include "engine/render_model.h"
#include "engine/scene.h"
#include "menus/level_selection.h"
#include "menus/loading_bars.h"
#include "menus/main_menu_live_positions.h"
#include "menus/main_menu_manager.h"
#include "menus/player_selection_manager.h"
#include "menus/rate_us.h"
#include "platform/loading/daily_reward_calendar.h"
#include "platform/locomotion/ai_walker.h"
#include "profile/game_rules.h"
#include "rewards/reward_codes.h"
#include "rewards/rewarded_ad_panel.h"
#include "rewards/store_script.h"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <string>

namespace content {

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using gameplay::Builder;
using gameplay::rect;

// The default corners leave a fifth of the parent free on every side. Callers that need the panel
// hidden at first pass active as false; one built active shows as soon as its canvas does.
GameObject& panel(Builder& b, std::string name, GameObject* parent, bool active, Vec2 min = {0.2f, 0.2f},
                  Vec2 max = {0.8f, 0.8f}) {
    auto& o = b.object(std::move(name), parent, active);
    rect(o, min, max);
    o.addComponent<engine::Image>().color = engine::Color{0.05f, 0.08f, 0.12f, 0.92f};
    return o;
}

// Canvases have no parent, so each can be shown or hidden without touching the others. The scene
// uses sort order 0 for its three menus, 10 for the rating canvas and 20 for the loading screen.
GameObject& canvas(Builder& b, std::string name, bool active, int sortOrder = 0) {
    auto& o = b.object(std::move(name), nullptr, active);
    o.addComponent<engine::Canvas>().sortOrder = sortOrder;
    return o;
}

// A panel with its message.
GameObject& dialog(Builder& b, std::string name, GameObject* parent, std::string message) {
    auto& o = panel(b, std::move(name), parent, false);
    b.text("Message", &o, std::move(message));
    return o;
}

// A button that runs a piece of the scene's own wiring (opening a panel), where no component operation is meant.
engine::Button& wiring(Builder& b, std::string name, GameObject* parent, std::function<void()> action) {
    auto& o = b.object(std::move(name), parent);
    o.addComponent<engine::Image>();
    auto& button = o.addComponent<engine::Button>();
    button.addListener(std::move(action));
    return button;
}

// Returns the button it was given, so a call can wrap the one that makes the button and the result
// can still be placed or stored.
engine::Button& labelled(engine::Button& button, Builder& b, std::string label) {
    b.text("Label", &button.gameObject(), std::move(label));
    return button;
}

// Shows `target`, for the buttons that open a panel.
std::function<void()> show(GameObject& target) {
    // The listener runs long after this call, so it keeps a Ref by value and tests it at every
    // click instead of holding a plain reference.
    return [ref = engine::Ref<GameObject>(target)] {
        if (ref) ref->setActive(true);
    };
}

// The close button of a panel: the main menu's CloseAds with the panel as its argument, named after both.
void closeButton(Builder& b, GameObject& panelObject, menus::MainMenuManager& menu) {
    // The panel's name is added to keep the buttons apart: the one on DailyReward is called
    // CloseAdsDailyReward.
    auto& o = b.object("CloseAds" + panelObject.name(), &panelObject);
    o.addComponent<engine::Image>();
    rect(o, {0.88f, 0.86f}, {0.98f, 0.98f});
    auto& button = o.addComponent<engine::Button>();
    button.addListener([menu = engine::Ref<menus::MainMenuManager>(menu), target = engine::Ref<GameObject>(panelObject)] {
        if (menu) menu->CloseAds(target.get());
    });
}

std::string quality(int level) {
    switch (level) {
    case menus::MainMenuManager::kLowQuality: return "Low";
    case menus::MainMenuManager::kMediumQuality: return "Medium";
    default: return "High";
    }
}

// Holds references, so both managers must exist before it is made. It lets a builder fill fields
// and bind buttons on either manager.
struct Managers {
    menus::MainMenuManager& menu;
    menus::PlayerSelectionManager& selection;
};

// ---- main menu --------------------------------------------------------------------------------------------

void buildSettings(Builder& b, GameObject& menuCanvas, menus::MainMenuManager& menu) {
    auto& settings = panel(b, "settingPannel", &menuCanvas, false);
    menu.settingPannel = settings;
    b.text("Title", &settings, "Settings");
    constexpr std::array<int, 3> levels = {menus::MainMenuManager::kLowQuality, menus::MainMenuManager::kMediumQuality,
                                           menus::MainMenuManager::kHighQuality};
    // Three lists are read side by side: place i gives the quality level, the manager's field for
    // its mark and the mark's name. An entry added to or moved in one must be matched in the
    // others.
    constexpr std::array<engine::Ref<GameObject> menus::MainMenuManager::*, 3> marks = {
        &menus::MainMenuManager::lMark, &menus::MainMenuManager::MMark, &menus::MainMenuManager::HMark};
    constexpr std::array<const char*, 3> markNames = {"lMark", "MMark", "HMark"};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        auto& button = labelled(b.button(fmt::format("SetGraphicQuality{}", levels[i]), &settings, menu,
                                         "SetGraphicQuality", {levels[i]}),
                                b, quality(levels[i]));
        rect(button.gameObject(), {0.1f + 0.28f * static_cast<float>(i), 0.6f}, {0.34f + 0.28f * static_cast<float>(i), 0.75f});
        menu.*marks[i] = b.image(markNames[i], &button.gameObject(), false).gameObject();
    }
    auto& volume = b.object("volume_value", &settings);
    rect(volume, {0.1f, 0.4f}, {0.9f, 0.5f});
    auto& slider = volume.addComponent<engine::Slider>();
    slider.setRange(0.0f, 1.0f);
    menu.volume_value = slider;
    labelled(b.button("MuteEvent", &settings, menu, "MuteEvent"), b, "Sound off");
    labelled(b.button("UnMuteEvent", &settings, menu, "UnMuteEvent"), b, "Sound on");
    labelled(b.button("VisitWebSitePolicy", &settings, menu, "VisitWebSitePolicy"), b, "Privacy policy");
    labelled(b.button("BackfromSettingPannel", &settings, menu, "BackfromSettingPannel"), b, "Back");
}

void buildDailyReward(Builder& b, GameObject& menuCanvas, Managers& m) {
    auto& daily = panel(b, "DailyReward", &menuCanvas, false);
    m.selection.DailyReward = daily;
    b.text("Title", &daily, "Daily reward");
    // These texts are for display only; changing one does not change what a claim grants. The
    // array takes its length from kDays: a larger kDays would leave null texts for the loop to
    // format, and a smaller one would not compile.
    constexpr std::array<const char*, platform::loading::DailyRewardCalendar::kDays> prizes = {
        "1000 coins", "A new animal", "5000 coins", "10000 coins", "20000 coins", "25000 coins", "Seven animals"};
    for (std::size_t day = 0; day < prizes.size(); ++day)
        b.text(fmt::format("Day{}", day + 1), &daily, fmt::format("Day {}: {}", day + 1, prizes[day]));
    // The calendar raises its claim event; the menu, subscribed while enabled, grants the day's prize.
    engine::Engine& engine = b.scene().engine();
    // The capture refers to the engine itself, not to the local name, so it stays good after this
    // function returns and for as long as the engine lives. The calendar is looked up at each
    // click, not while the scene is built.
    labelled(wiring(b, "Claim", &daily, [&engine] { engine.service<platform::loading::DailyRewardCalendar>().claim(); }),
             b, "Claim");
    closeButton(b, daily, m.menu);
}

GameObject& buildStore(Builder& b, GameObject& menuCanvas, menus::MainMenuManager& menu, const GameData& data) {
    auto& storePanel = panel(b, "CoinStore", &menuCanvas, false, {0.1f, 0.1f}, {0.9f, 0.9f});
    auto& store = storePanel.addComponent<rewards::StoreScript>();
    b.text("Title", &storePanel, "Coin store: watch videos for coins");
    store.money = b.text("money", &storePanel);
    store.cashtext = b.text("cashtext", &storePanel);
    for (std::size_t n = 0; n < data.store.size(); ++n) {
        const StoreOfferDef& offer = data.store[n];
        // The store's four lists grow by one entry per offer, in the same order, and the button
        // passes n. Skipping an offer in one list would make its later indexes point at the wrong
        // offer.
        store.numberOfvideo.push_back(offer.videos);
        store.reward.push_back(offer.coins);
        auto& button = b.button(fmt::format("ShowRewardedAd{}", n), &storePanel, store, "ShowRewardedAd",
                                {static_cast<int>(n)});
        // Rows are 0.11 high and start 0.13 apart: offer 0 runs from 0.8 down to 0.69, offer 1
        // from 0.67 down to 0.56. The sixth ends at 0.04, so a seventh would run off the panel's
        // lower edge.
        const float top = 0.8f - 0.13f * static_cast<float>(n);
        rect(button.gameObject(), {0.1f, top - 0.11f}, {0.9f, top});
        store.rewardText.push_back(b.text(fmt::format("rewardText{}", n), &button.gameObject()));
        store.watchvideoCount.push_back(b.text(fmt::format("watchvideoCount{}", n), &button.gameObject()));
    }
    closeButton(b, storePanel, menu);
    // The caller gets the panel back because no manager field is given it here; the Coins button
    // needs it as its target.
    return storePanel;
}

GameObject& buildMenuCanvas(Builder& b, Managers& m, const GameData& data, GameObject& ratePanel) {
    menus::MainMenuManager& menu = m.menu;
    // Of the three menu canvases this is the one built active, so the scene opens on the main
    // menu.
    auto& menuCanvas = canvas(b, "menuCanvas", true);
    m.selection.menuCanvas = menuCanvas;
    menu.CoinText = b.text("CoinText", &menuCanvas, "0");
    rect(menu.CoinText->gameObject(), {0.8f, 0.9f}, {0.98f, 0.98f});

    auto& play = labelled(b.button("PlayButtonClick", &menuCanvas, menu, "PlayButtonClick"), b, "Play");
    rect(play.gameObject(), {0.4f, 0.3f}, {0.6f, 0.42f});
    labelled(b.button("ShowSettingsPanel", &menuCanvas, menu, "ShowSettingsPanel"), b, "Settings");
    // The rate button reopens the rating panel.
    labelled(wiring(b, "star", &menuCanvas, show(ratePanel)), b, "Rate us");
    labelled(b.button("MoreGamesEvent", &menuCanvas, menu, "MoreGamesEvent"), b, "More games");
    labelled(b.button("QuitBtnEvent", &menuCanvas, menu, "QuitBtnEvent"), b, "Quit");
    labelled(b.button("ShowDebugger", &menuCanvas, menu, "ShowDebugger"), b, "Ad test suite");
    // Over the menu's buttons, under its panels and dialogs.
    buildMenuPromotions(b, menuCanvas, data.settings);

    // Play opens the choice of how to play: the level screen or free mode.
    auto& modes = panel(b, "ModeSelection", &menuCanvas, false);
    menu.ModeSelection = modes;
    menu.Modes = modes;
    // Bound to the selection manager, which holds the level canvas, while Free mode below is bound
    // to the menu manager.
    labelled(b.button("ModeSelection", &modes, m.selection, "ModeSelection"), b, "Levels");
    labelled(b.button("FreeMode", &modes, menu, "FreeMode"), b, "Free mode");
    closeButton(b, modes, menu);

    // The text names the last level to be passed, one below the level that opens free mode: were
    // kFreeModeLevel 11, it would say level 10.
    auto& error = dialog(b, "errorOnMode", &menuCanvas,
                         fmt::format("Pass level {} to open free mode.", menus::MainMenuManager::kFreeModeLevel - 1));
    menu.errorOnMode = error;
    closeButton(b, error, menu);

    // Gets no close button, unlike the error dialog above: its two buttons are to accept the
    // policy or to read it.
    auto& privacy = dialog(b, "PrivacyDialog", &menuCanvas, "Please read and accept our privacy policy to play.");
    menu.PrivacyDialog = privacy;
    labelled(b.button("AcceptPolicy", &privacy, menu, "AcceptPolicy"), b, "Accept");
    labelled(b.button("VisitWebSitePolicy", &privacy, menu, "VisitWebSitePolicy"), b, "Read the policy");

    buildSettings(b, menuCanvas, menu);

    auto& exit = dialog(b, "ExitDialog", &menuCanvas, "Do you want to quit?");
    menu.ExitDialog = exit;
    labelled(b.button("Yes", &exit, menu, "Yes"), b, "Yes");
    labelled(b.button("No", &exit, menu, "No"), b, "No");

    // Must run before the next line, which dereferences selection.DailyReward, the field that this
    // call fills.
    buildDailyReward(b, menuCanvas, m);
    labelled(wiring(b, "OpenDailyReward", &menuCanvas, show(*m.selection.DailyReward)), b, "Daily reward");
    labelled(wiring(b, "OpenStore", &menuCanvas, show(buildStore(b, menuCanvas, menu, data))), b, "Coins");

    // Covers the menu for a moment as it first shows, while an interstitial asked for on the way here lands.
    auto& adsLoading = panel(b, "AdsLoadPannel", &menuCanvas, true, {0.0f, 0.0f}, {1.0f, 1.0f});
    // The panel is added last of the canvas's children, so it lies over the others, and it is
    // spread to the full size instead of the usual middle part.
    b.text("Message", &adsLoading, "Loading...");
    adsLoading.addComponent<ads::DestroyAdsLoadPannel>();
    return menuCanvas;
}

// ---- level selection --------------------------------------------------------------------------------------

constexpr int kDesertFirstLevel = profile::rules::kLastLevel + 1;
constexpr int kDesertButtons = 5;

// A level button: named by its number, its own Button (disabled and not interactable until its look opens
// it) chooses the level, and its five children by position are the screen's looks.
GameObject& levelButton(Builder& b, GameObject& grid, int number, int place, menus::PlayerSelectionManager& selection,
                        bool playable) {
    auto& o = b.object(std::to_string(number), &grid);
    // place counts from 0 within one grid, five to a row, and the division is done in whole
    // numbers before the cast. Place 7 is column 2, row 1: it runs from 0.43 to 0.58 across and
    // from 0.5 to 0.68 in height.
    const float col = static_cast<float>(place % 5), row = static_cast<float>(place / 5);
    rect(o, {0.05f + 0.19f * col, 0.72f - 0.22f * row}, {0.2f + 0.19f * col, 0.9f - 0.22f * row});
    o.addComponent<engine::Image>();
    auto& button = o.addComponent<engine::Button>();
    button.interactable = false;
    button.setEnabled(false);
    // Without this listener a desert button does nothing, even if its look should later enable it.
    if (playable) button.addListener(selection, "SetLevelValue", {number});
    // The five children must be made in this order, since the looks are found by position: Passed
    // 0, Current 1, Number 2, WatchVideoToUnlock 3, watchVideoToPlay 4. A new child belongs after
    // them.
    b.image("Passed", &o, false);
    b.image("Current", &o, false);
    b.text("Number", &o, std::to_string(number));
    // The desert has no levels to play yet: its video children are only pictures, offering nothing.
    auto& unlock = b.object("WatchVideoToUnlock", &o, false);
    unlock.addComponent<engine::Image>();
    auto& playOnce = b.object("watchVideoToPlay", &o);
    playOnce.addComponent<engine::Image>();
    if (playable) {
        unlock.addComponent<engine::Button>();
        playOnce.addComponent<engine::Button>();
    }
    o.addComponent<menus::LevelLockingCheck>().ID = number;
    return o;
}

GameObject& buildLevelCanvas(Builder& b, Managers& m) {
    auto& levelCanvas = canvas(b, "levelSelectionCanvas", false);
    m.selection.levelSelectionCanvas = levelCanvas;
    // An interstitial between the menus, behind the ad overlay, at most one every 20 s of play.
    auto& between = levelCanvas.addComponent<ads::Adscaller_GF>();
    between.isScreenAd = true;
    between.isLoading = true;
    auto& handler = levelCanvas.addComponent<menus::LevelSelecionHandler>();
    handler.coinsValue = b.text("coinsValue", &levelCanvas, "0");
    rect(handler.coinsValue->gameObject(), {0.8f, 0.9f}, {0.98f, 0.98f});
    auto& videos = levelCanvas.addComponent<rewards::RewardedAdPanel>();

    auto& modes = panel(b, "Modes", &levelCanvas, true);
    handler.Modes = modes;
    m.selection.ModeScreen = modes;
    // The place in this list is the set number that ChallangeMode gets and the index of the grid
    // built below. The level ranges are plain text and do not follow kLevelsPerSet or kLastLevel,
    // so they must be changed by hand with those.
    constexpr std::array<const char*, 3> setNames = {"Jungle and city: levels 1-20", "Snow: levels 21-40",
                                                     "Desert: coming soon"};
    for (int set = 0; set < 3; ++set)
        labelled(b.button(fmt::format("ChallangeMode{}", set), &modes, handler, "ChallangeMode", {set}), b,
                 setNames[static_cast<std::size_t>(set)]);
    labelled(b.button("FreeMode", &modes, handler, "FreeMode"), b, "Free mode");
    labelled(b.button("BackFromMode", &modes, m.selection, "BackFromMode"), b, "Back");

    auto& error = dialog(b, "errorOnMode", &levelCanvas,
                         fmt::format("Free mode opens after level {}. Watch a video to open it now?",
                                     menus::MainMenuManager::kFreeModeLevel - 1));
    handler.errorOnMode = error;
    // The reward code is both part of the name and the argument, so the one RewardedAd operation
    // can tell what the video is to pay for.
    labelled(b.button(fmt::format("RewardedAd{}", rewards::codes::kFreeMode), &error, videos, "RewardedAd",
                      {rewards::codes::kFreeMode}),
             b, "Watch video");
    labelled(b.button("offError", &error, handler, "offError"), b, "Close");

    std::vector<engine::Ref<GameObject>> grids;
    for (int set = 0; set < 3; ++set) {
        // All three grids start hidden while the Modes panel starts shown, so the player first
        // picks a set.
        auto& grid = b.object(fmt::format("Levels{}", set), &levelCanvas, false);
        rect(grid, {0.05f, 0.05f}, {0.95f, 0.85f});
        grids.emplace_back(grid);
    }
    for (int number = 1; number <= profile::rules::kLastLevel; ++number) {
        // Levels up to kLevelsPerSet go to grid 0 and all later ones to grid 1. With 20 to a set,
        // level 20 is grid 0, place 19, and level 21 is grid 1, place 0. A third playable set
        // would need its own grid here, or its places would repeat those of the second.
        const int set = number > profile::rules::kLevelsPerSet ? 1 : 0;
        auto& button = levelButton(b, *grids[static_cast<std::size_t>(set)], number,
                                   (number - 1) % profile::rules::kLevelsPerSet, m.selection, true);
        // Filled in level order, so level n is at index n - 1. Desert buttons are not added to
        // this list.
        handler.LevelContent.emplace_back(button);
    }
    for (int k = 0; k < kDesertButtons; ++k) levelButton(b, *grids[2], kDesertFirstLevel + k, k, m.selection, false);
    b.text("ComingSoon", grids[2].get(), "New desert levels are on their way.");
    // Back from a grid to the choice of set.
    for (const auto& grid : grids)
        labelled(wiring(b, "BackToModes", grid.get(),
                        [grids, modes = engine::Ref<GameObject>(modes)] {
                            // Every grid is hidden, whichever one the button is on. Each listener
                            // has its own copy of the Refs, which must be taken when the list is
                            // complete; that is why these buttons are made in a loop after the
                            // grids.
                            for (const auto& g : grids)
                                if (g) g->setActive(false);
                            if (modes) modes->setActive(true);
                        }),
                 b, "Back");
    handler.Levels = grids;
    // Leads to the same BackFromMode as the Back button on the Modes panel, but sits on the canvas
    // itself, so it is not hidden along with that panel or a grid.
    labelled(b.button("BackFromLevels", &levelCanvas, m.selection, "BackFromMode"), b, "Menu");
    return levelCanvas;
}

// ---- animal selection -------------------------------------------------------------------------------------

// The stage: one display model per roster animal, in the animal's own coat; the first child carries the
// animator whose "win" flag cheers a purchase.
void buildStage(Builder& b, menus::PlayerSelectionManager& selection, const GameData& data) {
    auto& env = b.object("Env", nullptr, false);
    // The stage stands 40 along z, with its camera at 35, away from the menu's stage round the
    // origin. Both start inactive, so the menu's own camera is the one in use at first.
    env.transform().setLocalPosition({0.0f, 0.0f, 40.0f});
    selection.Env = env;
    selection.AllPlayer = playerProperties(data.roster);
    // AllPlayer and the roster are read by the same index, so playerProperties must keep the
    // roster's order and give no more entries than it has.
    for (std::size_t i = 0; i < selection.AllPlayer.size(); ++i) {
        // The outer object is the one stored as PlayerObject, and Model is its first child, which
        // holds the animator. Another child put before Model would take that place.
        auto& model = b.object(data.roster[i].name, &env, false);
        auto& body = b.object("Model", &model);
        body.addComponent<engine::Animator>();
        auto& look = body.addComponent<engine::SkinnedMeshRenderer>();
        look.mesh = "BigCat";
        look.setSharedMaterial(std::make_shared<engine::Material>("Coat" + std::to_string(i)));
        look.localBounds = engine::Bounds{Vec3{0.0f, 0.6f, 0.0f}, Vec3{0.5f, 0.6f, 1.0f}};
        selection.AllPlayer[i].PlayerObject = model;
    }
    auto& cam = b.object("SelectionCamera", nullptr, false);
    cam.transform().setLocalPosition({0.0f, 1.6f, 35.0f});
    cam.addComponent<engine::Camera>();
    selection.SelectionCamera = cam;
}

void buildMenuStage(Builder& b, menus::PlayerSelectionManager& selection) {
    auto& cam = b.object("MainmenuCamera");
    cam.transform().setLocalPosition({0.0f, 2.0f, -8.0f});
    cam.addComponent<engine::Camera>();
    selection.MainmenuCamera = cam;

    // The big cat strolling between way points behind the menu.
    auto& route = b.object("MenuRoute");
    std::vector<engine::Ref<engine::Transform>> points;
    // An 8 by 6 rectangle in walking order. The cat starts on the first corner, so it and Point0
    // share a place when the scene opens.
    const std::array<Vec3, 4> corners = {Vec3{-4, 0, 0}, Vec3{4, 0, 0}, Vec3{4, 0, 6}, Vec3{-4, 0, 6}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        auto& point = b.object(fmt::format("Point{}", i), &route);
        point.transform().setLocalPosition(corners[i]);
        points.emplace_back(point.transform());
    }
    auto& tiger = b.object("MainMenuTiger");
    tiger.transform().setLocalPosition(corners[0]);
    auto& body = b.object("Model", &tiger);
    body.addComponent<engine::Animator>();
    auto& look = body.addComponent<engine::SkinnedMeshRenderer>();
    look.mesh = "BigCat";
    look.setSharedMaterial(std::make_shared<engine::Material>("Coat0"));
    auto& walker = tiger.addComponent<platform::locomotion::AiWalker>();
    walker.speed = 1.2f;
    auto& positions = tiger.addComponent<menus::MainMenuLivePositions>();
    positions.allPositios = points;
    positions.walker = walker;
    // This closes the loop between the two components: the walker reports an arrival and
    // MoveNextPoint answers it. Without the listener, nothing set up here would send the cat on
    // from a point it has reached.
    walker.targetReached.add([ref = engine::Ref<menus::MainMenuLivePositions>(positions)](platform::locomotion::AiWalker&) {
        if (ref) ref->MoveNextPoint();
    });
    selection.MainMenuTiger = tiger;
}

GameObject& buildSelectionCanvas(Builder& b, menus::PlayerSelectionManager& selection) {
    auto& dogCanvas = canvas(b, "dogSelectionCanvas", false);
    selection.dogSelectionCanvas = dogCanvas;
    dogCanvas.addComponent<ads::Adscaller_GF>().isScreenAd = true;
    // The buttons that pay with a video are bound to this panel, the others on the canvas to the
    // selection manager.
    auto& videos = dogCanvas.addComponent<rewards::RewardedAdPanel>();
    selection.coinText = b.text("coinText", &dogCanvas, "0");
    rect(selection.coinText->gameObject(), {0.8f, 0.9f}, {0.98f, 0.98f});
    selection.Tiger_Name = b.text("Tiger_Name", &dogCanvas);
    rect(selection.Tiger_Name->gameObject(), {0.05f, 0.8f}, {0.45f, 0.88f});
    selection.Tiger_Description = b.text("Tiger_Description", &dogCanvas);
    rect(selection.Tiger_Description->gameObject(), {0.05f, 0.55f}, {0.45f, 0.78f});

    auto& tag = b.image("PriceTag", &dogCanvas, false);
    rect(tag.gameObject(), {0.6f, 0.2f}, {0.8f, 0.28f});
    selection.PriceText = b.text("PriceText", &tag.gameObject());
    selection.lockSprite = b.image("lockSprite", &dogCanvas, false).gameObject();

    auto& next = labelled(b.button("nextBtn", &dogCanvas, selection, "OnNextPressed"), b, ">");
    rect(next.gameObject(), {0.9f, 0.45f}, {0.98f, 0.55f});
    selection.nextBtn = next.gameObject();
    auto& back = labelled(b.button("backBtn", &dogCanvas, selection, "OnBackPressed"), b, "<");
    rect(back.gameObject(), {0.52f, 0.45f}, {0.6f, 0.55f});
    selection.backBtn = back.gameObject();

    auto& play = labelled(b.button("Play", &dogCanvas, selection, "Ps_PlayEvent"), b, "Play");
    rect(play.gameObject(), {0.8f, 0.05f}, {0.97f, 0.15f});
    selection.Play = play.gameObject();
    auto& buy = labelled(b.button("unlockPlayerButton", &dogCanvas, selection, "UnlockSelectedDog"), b, "Buy");
    selection.unlockPlayerButton = buy.gameObject();
    // Buy, Try and Unlock start hidden and Play starts shown; the selection manager gets all four
    // objects and can switch them for the animal on show.
    buy.gameObject().setActive(false);
    auto& tryIt = labelled(b.button("tryButton", &dogCanvas, videos, "RewardedAd", {rewards::codes::kTryAnimal}), b,
                           "Try for one game");
    selection.tryButton = tryIt.gameObject();
    tryIt.gameObject().setActive(false);
    auto& unlock = labelled(b.button("UnlockButton", &dogCanvas, videos, "RewardedAd", {rewards::codes::kUnlockAnimal}),
                            b, "0 / 0");
    selection.UnlockButton = unlock.gameObject();
    unlock.gameObject().setActive(false);

    selection.SpecialLionText = b.text("SpecialLionText", &dogCanvas, "This level suggests its own animal.", false).gameObject();

    for (int i = 0; i < kRosterStatCount; ++i) {
        constexpr std::array<const char*, kRosterStatCount> stats = {"Speed", "Strength", "Stamina", "Attack"};
        auto& bar = b.object(fmt::format("sp_bar{}", i), &dogCanvas);
        // Bars are 0.05 high and start 0.07 apart: bar 0 runs from 0.45 to 0.5, and bar 3 from
        // 0.24 to 0.29.
        rect(bar, {0.05f, 0.45f - 0.07f * static_cast<float>(i)}, {0.45f, 0.5f - 0.07f * static_cast<float>(i)});
        auto& fill = b.image("Fill", &bar);
        fill.setFillAmount(0.0f);
        b.text("Value", &bar, "0/100");
        b.text("Stat", &bar, stats[static_cast<std::size_t>(i)]);
        bar.addComponent<menus::filled>().image = fill;
        selection.sp_bar.emplace_back(bar);
    }

    auto& noCash = dialog(b, "notCash", &dogCanvas, "Not enough coins.");
    labelled(b.button("OffNoCash", &noCash, selection, "OffNoCash"), b, "OK");
    selection.notCash = noCash;
    auto& success = dialog(b, "successPannel", &dogCanvas, "");
    selection.successPannel = success;
    auto& unlocked = dialog(b, "UnlockPanel", &dogCanvas, "Your new animal is ready. Let's go!");
    labelled(b.button("OffUnlockPanel", &unlocked, selection, "OffUnlockPanel"), b, "Play");
    selection.UnlockPanel = unlocked;

    labelled(b.button("BackToLevelsCanvas", &dogCanvas, selection, "BackToLevelsCanvas"), b, "Levels");
    labelled(b.button("BackToMainCanvas", &dogCanvas, selection, "BackToMainCanvas"), b, "Menu");
    return dogCanvas;
}

// ---- overlays ----------------------------------------------------------------------------------------------

// The loading screen, with its coin label; showing it loads "GamePlay".
void buildLoading(Builder& b, menus::PlayerSelectionManager& selection) {
    auto& loading = buildLoadingScreen(b.scene(), "LOADING", std::string(kGamePlaySceneName), false);
    loading.getComponent<engine::Canvas>()->sortOrder = 20;
    // Showing this object starts the load, so it has to be inactive before the scene wakes; left
    // active, the menu would go straight on to the level.
    loading.setActive(false);
    selection.ls_cointext = b.text("ls_cointext", &loading, "0");
    selection.LOADING = loading;
}

} // namespace

// Works in one direction: managers first, then the stages and canvases, with the builders storing
// what they make in the managers' fields. Those fields are complete only when the last builder has
// run, so nothing may wake before that.
void buildMenuScene(engine::Scene& scene, const GameData& data) {
    Builder b(scene);
    // The three controllers first, so the canvases' buttons can be bound to them; the scene wakes after.
    auto& menu = b.object("MainMenuManager").addComponent<menus::MainMenuManager>();
    menu.privacyPolicyUrl = data.settings.privacyPolicyUrl;
    menu.storeDetailsUrl = data.settings.storeDetailsUrl;
    menu.packageName = data.settings.packageName;
    menu.developerPageUrl = data.settings.developerPageUrl;
    auto& selection = b.object("PlayerSelectionManager").addComponent<menus::PlayerSelectionManager>();
    // The level screen's direct start, for a scene that wants to skip the animal selection.
    b.object("LevelSelectionManager").addComponent<menus::LevelSelectionManager>();
    Managers m{menu, selection};

    buildMenuStage(b, selection);
    buildStage(b, selection, data);

    auto& rateCanvas = canvas(b, "RateUsCanvas", true, 10);
    // Made before the menu canvas, whose Rate us button needs the panel as its target. The lambda
    // captures locals of this function by reference, so it may be called only while the scene is
    // being built.
    auto& ratePanel = gameplay::buildRatePanel(b, rateCanvas, [&](GameObject& panelObject) { closeButton(b, panelObject, menu); });
    buildMenuCanvas(b, m, data, ratePanel);
    buildLevelCanvas(b, m);
    buildSelectionCanvas(b, selection);
    buildLoading(b, selection);
}

} // namespace content
