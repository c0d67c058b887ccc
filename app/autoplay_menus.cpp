#include "app/autoplay_menus.h"

#include "app/autoplay_bot.h"
#include "content/gameplay_scene.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "profile/game_rules.h"

#include <fmt/format.h>

#include <string_view>

namespace app {

using engine::GameObject;
namespace rules = profile::rules;

namespace {

// The level button's video offers, by child position: play once, and (on the level after the current
// one) unlock for good.
constexpr std::size_t kPlayVideoChild = 4;
constexpr std::size_t kUnlockVideoChild = 3;
constexpr double kLookFirst = 0.5; // seconds between a menu scene's arrival and the first click

int levelSet(int level) { return level >= rules::kFirstSnowLevel ? rules::kSnowSetMode : rules::kFirstSetMode; }

GameObject* shownChild(GameObject& o, std::size_t index) {
    if (o.transform().childCount() <= index) return nullptr;
    GameObject& child = o.transform().child(index).gameObject();
    return child.activeInHierarchy() ? &child : nullptr;
}

} // namespace

MenuPilot::MenuPilot(engine::Engine& engine, Screen& screen, double videoWait)
    : engine_(engine), screen_(screen), videoWait_(videoWait) {
    listener_ = engine_.scenes().addLoadedListener([this](engine::Scene&, engine::LoadSceneMode) { ++loads_; });
}

MenuPilot::~MenuPilot() { engine_.scenes().removeLoadedListener(listener_); }

void MenuPilot::begin(int level) {
    level_ = level;
    menuGateRefused_ = false;
    videoAskedAt_ = -1;
    reason_.clear();
    doing_ = "starting";
}

std::string MenuPilot::goal() const { return level_ == 0 ? "free mode" : fmt::format("level {}", level_); }

bool MenuPilot::click(GameObject& under, const std::string& name, const std::string& what) {
    if (!screen_.clickIn(under, name)) return false;
    doing_ = fmt::format("clicked {} on {}", name, what);
    return true;
}

bool MenuPilot::close(GameObject& panel, const std::string& what) {
    // The panels' close buttons run CloseAds with their panel, and may carry the panel's name after it.
    return click(panel, "CloseAds", what) || click(panel, "CloseAds" + panel.name(), what);
}

MenuPilot::Status MenuPilot::step(double now) {
    const std::string before = doing_;
    const Status status = look(now);
    // With --log-level debug each move through the menus is traced, as the bot's moves are.
    if (doing_ != before) engine_.log().debug(fmt::format("autoplay: {} at t={:.1f}", doing_, now));
    return status;
}

MenuPilot::Status MenuPilot::look(double now) {
    if (engine_.scenes().activeScene().name() != content::kMenuSceneName) {
        doing_ = "waiting for " + std::string(content::kMenuSceneName);
        return Status::Going;
    }
    if (loadsSeen_ != loads_) {
        screen_.rescan();
        loadsSeen_ = loads_;
        // The screens set themselves up in their first frames (the privacy question, the canvas a result
        // screen asked for); a player looks before touching.
        settledAt_ = now + kLookFirst;
    }
    if (now < settledAt_) {
        doing_ = "looking at the menu";
        return Status::Going;
    }
    if (screen_.shown("LOADING")) {
        doing_ = "waiting on the loading screen";
        return Status::Going;
    }
    // What stands in front of everything is answered first, as a player must.
    if (GameObject* rating = screen_.shown("RatePannel");
        rating && (close(*rating, "the rating panel") || click(*rating, "FillImage1", "the rating panel")))
        return Status::Going;
    if (GameObject* animals = screen_.shown("dogSelectionCanvas")) return stepOnAnimals(*animals);
    if (GameObject* levels = screen_.shown("levelSelectionCanvas")) return stepOnLevels(*levels, now);
    if (GameObject* menu = screen_.shown("menuCanvas")) return stepOnMenu(*menu);
    doing_ = "looking for a menu on screen";
    return Status::Going;
}

MenuPilot::Status MenuPilot::stepOnMenu(GameObject& menu) {
    if (GameObject* privacy = screen_.shownIn(menu, "PrivacyDialog"); privacy && click(*privacy, "AcceptPolicy", "the privacy dialog"))
        return Status::Going;
    if (GameObject* daily = screen_.shownIn(menu, "DailyReward"); daily && close(*daily, "the daily reward"))
        return Status::Going;
    if (GameObject* error = screen_.shownIn(menu, "errorOnMode")) {
        // The menu's gate offers no video; the level screen's does.
        menuGateRefused_ = true;
        if (close(*error, "the menu's free-mode error")) return Status::Going;
    }
    if (level_ == 0 && !menuGateRefused_ && click(menu, "FreeMode", "the menu's mode panel")) return Status::Going;
    if (click(menu, "ModeSelection", "the menu's mode panel")) return Status::Going;
    if (click(menu, "PlayButtonClick", "the main menu")) return Status::Going;
    doing_ = "finding no way on from the main menu";
    return Status::Going;
}

MenuPilot::Status MenuPilot::stepOnLevels(GameObject& levels, double now) {
    if (GameObject* error = screen_.shownIn(levels, "errorOnMode")) {
        if (level_ == 0) return askForVideo(screen_.shownIn(*error, "RewardedAd19"), "free mode", now);
        if (click(*error, "offError", "the level screen's free-mode error")) return Status::Going;
    }
    if (GameObject* modes = screen_.shownIn(levels, "Modes")) {
        const std::string choice = level_ == 0 ? "FreeMode" : fmt::format("ChallangeMode{}", levelSet(level_));
        if (click(*modes, choice, "the level screen's mode panel")) return Status::Going;
        doing_ = "finding no " + choice + " on the mode panel";
        return Status::Going;
    }
    GameObject* grid = level_ == 0 ? nullptr : screen_.shownIn(levels, fmt::format("Levels{}", levelSet(level_)));
    if (!grid) {
        // Another set's grid (or free mode wanted): back to the choice of set, from the grid or the main menu.
        if (click(levels, "BackToModes", "the level screen") || click(levels, "BackFromLevels", "the level screen"))
            return Status::Going;
        doing_ = "finding no way back from the level screen";
        return Status::Going;
    }
    GameObject* button = screen_.shownIn(*grid, std::to_string(level_));
    if (!button) {
        doing_ = fmt::format("finding no button {} on grid {}", level_, grid->name());
        return Status::Going;
    }
    if (Screen::clickable(*button)) {
        Screen::click(*button);
        doing_ = fmt::format("clicked level {}", level_);
        return Status::Going;
    }
    GameObject* offer = shownChild(*button, kPlayVideoChild);
    if (!offer) offer = shownChild(*button, kUnlockVideoChild);
    return askForVideo(offer, goal(), now);
}

MenuPilot::Status MenuPilot::askForVideo(GameObject* button, const std::string& what, double now) {
    if (videoAskedAt_ < 0) {
        if (!button || !Screen::click(*button)) {
            reason_ = what + " is locked and offers no video";
            return Status::Locked;
        }
        videoAskedAt_ = now;
        doing_ = fmt::format("asked for the video of {}", what);
        return Status::Going;
    }
    // A grant shows itself on screen (the button opens, animal selection opens); until then this waits.
    if (now - videoAskedAt_ < videoWait_) return Status::Going;
    reason_ = what + " is locked and no rewarded video came";
    return Status::Locked;
}

MenuPilot::Status MenuPilot::stepOnAnimals(GameObject& animals) {
    if (click(animals, "Play", "animal selection")) return Status::Going;
    // The animal on show is locked: towards animal 0, which every player owns.
    if (click(animals, "backBtn", "animal selection")) return Status::Going;
    doing_ = "finding no playable animal on animal selection";
    return Status::Going;
}

} // namespace app
