// The gameplay canvas: the on-screen controls and bars, the statement panels and every result screen, each
// object named as the field that holds it and each button after the operation it calls.
#include "content/gameplay_parts.h"

#include "ads/ad_placements.h"
#include "engine/audio.h"
#include "level/achivements.h"
#include "level/attack_triggers.h"
#include "level/counter_up.h"
#include "level/level_complete_script.h"
#include "level/level_manager.h"
#include "level/money_counter_add.h"
#include "level/objective_handler.h"
#include "level/start_elestic_attack.h"
#include "level/time_controller.h"
#include "level/tutorials.h"
#include "level/ui_manager_object.h"
#include "menus/rate_us.h"
#include "platform/loading/scene_loader.h"
#include "rewards/reward_codes.h"
#include "rewards/rewarded_ad_panel.h"

#include <array>

namespace content::gameplay {

namespace {

using engine::GameObject;
using engine::Vec2;
using level::UIManagerObject;

constexpr float kCountStep = 0.04f; // scaled seconds between two steps of the pay-out count
constexpr int kAchievementCount = 7;
constexpr std::array<const char*, kAchievementCount> kAchievementTexts = {
    "Unlock level 5: 200 coins",  "Unlock level 7: 300 coins",   "Unlock the second animal: 500 coins",
    "Unlock level 10: 1000 coins", "Unlock the fourth animal: 500 coins", "Unlock level 15: 2000 coins",
    "Unlock level 20: 2000 coins"};

GameObject& panel(Builder& b, std::string name, GameObject* parent, bool active, Vec2 min = {0, 0}, Vec2 max = {1, 1}) {
    auto& o = b.object(std::move(name), parent, active);
    rect(o, min, max);
    return o;
}

// A result or pause screen: a panel that dims the world behind it.
GameObject& screen(Builder& b, std::string name, GameObject& canvas) {
    auto& o = panel(b, std::move(name), &canvas, false);
    o.addComponent<engine::Image>().color = engine::Color{0.02f, 0.04f, 0.06f, 0.6f};
    return o;
}

// The ability buttons by slot (0 fire, 1 snow, 2 fireball, 3 venom, 4 tornado).
constexpr std::array<engine::Ref<GameObject> UIManagerObject::*, 5> kAbilityFields = {
    &UIManagerObject::fireEffectButton, &UIManagerObject::snowEffectbutton, &UIManagerObject::FireBallButton,
    &UIManagerObject::VenomEffectValue, &UIManagerObject::AirFireEffect};
constexpr std::array<const char*, 5> kAbilityNames = {"fireEffectButton", "snowEffectbutton", "FireBallButton",
                                                      "VenomEffectValue", "AirFireEffect"};
// What each ability button calls on the animal's attack controller.
constexpr std::array<const char*, 5> kAbilityOps = {"PlayFireEffect", "PlaySnowEffect", "FireBallEffect",
                                                    "PlayVenomEffect", "PlayAirFireEffect"};
constexpr std::array<const char*, 3> kPraise = {"Perfect!", "Great!", "Awesome!"};
// The figures of the completion tableau: 0-14 by target animal, 15 the companion of ordinary targets, 16
// the one of wolf and lion targets and of the snow set.
constexpr std::array<const char*, 17> kTableauFigures = {
    "Goat", "Rabbit",   "Sheep",   "SnowLeopard", "CivilianMan", "Professor", "Gazelle",   "Crocodile",    "Wolf",
    "Lion", "Befallow", "DinoSar", "Gorilla",     "Bear",        "Elephant",  "Companion", "SnowCompanion"};

void buildControls(Builder& b, UIManagerObject& hud, GameObject& canvas, HudLinks& links,
                   level::StartElesticAttack& attack) {
    auto& controls = panel(b, "controlsCanvas", &canvas, true);
    controls.addComponent<engine::CanvasGroup>();
    hud.controlsCanvas = controls;

    auto& health = b.image("healthBar", &controls);
    rect(health.gameObject(), {0.02f, 0.93f}, {0.3f, 0.96f});
    hud.healthBar = health;
    auto& stamina = b.image("staminaBar", &controls);
    rect(stamina.gameObject(), {0.02f, 0.89f}, {0.3f, 0.92f});
    hud.staminaBar = stamina;
    links.coinAdd = b.text("coinAdd", &controls, "0");
    rect(links.coinAdd->gameObject(), {0.86f, 0.92f}, {0.98f, 0.98f});

    // Counters the objective tracker and the points calls show.
    auto& points = panel(b, "pointcounter", &controls, false, {0.42f, 0.93f}, {0.58f, 0.98f});
    b.text("pointcounterText", &points, "0");
    hud.pointcounter = points;
    auto& bar = panel(b, "pointsBar", &controls, false, {0.35f, 0.89f}, {0.65f, 0.92f});
    b.image("pointsBarFill", &bar).setFillAmount(0.0f);
    hud.pointsBar = bar;
    auto& towers = panel(b, "TowerCounterBar", &controls, false, {0.42f, 0.84f}, {0.58f, 0.88f});
    b.text("TowerCounterText", &towers);
    hud.TowerCounterBar = towers;
    auto& territories = panel(b, "TraioteryCounterBar", &controls, false, {0.42f, 0.84f}, {0.58f, 0.88f});
    b.text("TraioteryCounterText", &territories);
    hud.TraioteryCounterBar = territories;

    // The controls press the virtual buttons the animal's input reads; the target button asks every enemy
    // in view for its marker. The attack button locks for a second after each press.
    for (const char* name : {"Jump", "Action", "DynamicPlayer"}) b.control(name, &controls, name);
    auto& attackButton = b.control("RandomAttack", &controls, "RandomAttack");
    auto& lock = attackButton.gameObject().addComponent<level::AttackDelay>();
    attackButton.addListener(lock, "ButtonClick");
    auto& run = b.control("runbutton", &controls, "Run");
    hud.runbutton = run.gameObject().addComponent<engine::Image>();
    // Context buttons, shown by the action zones.
    auto& drink = b.control("DrinkWater", &controls, "DrinkWater");
    drink.gameObject().setActive(false);
    hud.DrinkWater = drink.gameObject();
    auto& eat = b.control("EatButton", &controls, "EatAnimal");
    b.image("EatFill", &eat.gameObject()).setFillAmount(0.0f);
    eat.gameObject().setActive(false);
    hud.EatButton = eat.gameObject();
    auto& lie = b.control("LieDown", &controls, "LieDown");
    lie.gameObject().setActive(false);
    hud.LieDown = lie.gameObject();

    // Ability buttons: the first child is the cooldown overlay, the second the charge count. Their clicks
    // belong to the attack controller of the animal.
    for (std::size_t slot = 0; slot < kAbilityFields.size(); ++slot) {
        auto& button = b.object(kAbilityNames[slot], &controls);
        const float y = 0.1f + 0.12f * static_cast<float>(slot);
        rect(button, {0.88f, y}, {0.96f, y + 0.1f});
        button.addComponent<engine::Image>();
        button.addComponent<engine::Button>().addListener(attack, kAbilityOps[slot]);
        b.image(std::string(kAbilityNames[slot]) + "Overlay", &button, false).setFillAmount(0.0f);
        hud.AllAbilityCount.emplace_back(b.text("AllAbilityCount" + std::to_string(slot), &button));
        hud.*kAbilityFields[slot] = button;
    }

    // Offered inside a try-animal zone: a video lets the player try the animal there.
    auto& video = panel(b, "VideoButton", &controls, false, {0.4f, 0.6f}, {0.6f, 0.68f});
    b.text("VideoButtonText", &video, "Watch a video to try this animal");
    b.button("WatchVideo", &video, attack, "WatchVideo");
    attack.VideoButton = video;

    b.button("ShowPauseMenu", &controls, hud, "ShowPauseMenu");
    links.resetPlayer = b.object("ResetPlayer", &controls);
    links.resetPlayer->addComponent<engine::Button>();

    for (std::size_t i = 0; i < kPraise.size(); ++i)
        hud.PerfactAttacksound.emplace_back(
            b.text("PerfactAttacksound" + std::to_string(i), &controls, kPraise[i], false).gameObject());
    hud.textEffect = b.object("textEffect", &controls, false);
}

void buildStatement(Builder& b, UIManagerObject& hud, GameObject& canvas) {
    // Typing; its button starts play at once (also the resume button of a mid-level dialog).
    auto& typing = panel(b, "ObjectivePanel", &canvas, false, {0.1f, 0.3f}, {0.9f, 0.7f});
    hud.objectiveText = b.text("objectiveText", &typing);
    b.button("DisableObjectivePanel", &typing, hud, "DisableObjectivePanel");
    hud.ObjectivePanel = typing;

    auto& waiting = panel(b, "ObjectivePanelMain", &canvas, false, {0.1f, 0.3f}, {0.9f, 0.7f});
    hud.objectiveTextMainStatment = b.text("objectiveTextMainStatment", &waiting);
    b.button("DisableObjectivePanel", &waiting, hud, "DisableObjectivePanel");
    hud.ObjectivePanelMain = waiting;

    auto& fade = panel(b, "fadeImage", &canvas, false);
    fade.addComponent<engine::Image>().color = engine::Color{0.0f, 0.0f, 0.0f, 1.0f};
    hud.fadeImage = fade;
}

// Where the ads of a result screen or a panel appear: the rectangle banner while it is up, and on a result
// screen an interstitial a little after it opens (the player sees the result first). The placements ask for no
// loading overlay, whose bar would set the time scale these screens hold at 0.
void adPlacements(GameObject& screen, bool interstitial) {
    screen.addComponent<ads::RectBannerManager>();
    if (interstitial) screen.addComponent<ads::Adscaller_GF>().isDelay = true;
}

GameObject& loadingOverlay(Builder& b, std::string name, GameObject& canvas) {
    auto& overlay = panel(b, std::move(name), &canvas, false);
    auto& loader = overlay.addComponent<platform::loading::SceneLoader>();
    auto& fill = b.image("LoadingFill", &overlay);
    fill.setFillAmount(0.0f);
    loader.progressFill = fill;
    loader.progressText = b.text("LoadingText", &overlay, "0%");
    return overlay;
}

void buildCompleteScreen(Builder& b, UIManagerObject& hud, GameObject& canvas) {
    auto& menu = screen(b, "levelCompleteMenu", canvas);
    // The pay-out opens with the screen; the script needs the overlay it loads the next scene behind.
    auto& pay = menu.addComponent<level::MoneyCounterAdd>();
    auto& script = menu.addComponent<level::LevelCompleteScript>();
    auto& coinsSource = menu.addComponent<engine::AudioSource>();
    pay.coinsSource = coinsSource;
    pay.coinsCountSound = engine::makeClip("coinsCountSound", 0.05f);
    pay.rate = kCountStep;

    script.timetocompleteLevel = b.text("timetocompleteLevel", &menu, "00:00");
    pay.rewradMoneyText = {b.text("rewradMoneyText0", &menu, "0"), b.text("rewradMoneyText1", &menu, "0")};
    auto& stars = b.object("starObject", &menu);
    script.starObject = stars;
    pay.startsObj = b.object("startsObj", &stars, false);

    auto& buttons = b.object("AllButton", &menu, false);
    pay.AllButton = buttons;
    auto& next = b.object("nextbutton", &buttons);
    b.button("NextButtonEvent", &next, script, "NextButtonEvent");
    script.nextbutton = next;
    b.button("ReplayButtonEvent", &buttons, script, "ReplayButtonEvent");
    b.button("RedirectHome", &buttons, hud, "RedirectHome");
    // The 2x button asks for a rewarded video; the grant pays the level reward again.
    auto& videos = menu.addComponent<rewards::RewardedAdPanel>();
    pay.DoubleRewardBtn =
        b.button("DoubleRewardBtn", &buttons, videos, "RewardedAd", {rewards::codes::kDoubleReward}).gameObject();
    // Outside the button group: after the last level it is the way out once the group stays hidden.
    auto& home = b.object("homeButton", &menu, false);
    b.button("RedirectToHome", &home, hud, "RedirectToHome");
    script.homeButton = home;

    // After the first levels of a set the screen asks for a rating: the panel after the first, its button after
    // the second.
    auto& rate = buildRatePanel(b, menu, [&b](GameObject& panelObject) {
        auto& close = b.object("CloseRatePannel", &panelObject);
        rect(close, {0.88f, 0.86f}, {0.98f, 0.98f});
        close.addComponent<engine::Image>();
        close.addComponent<engine::Button>().addListener([ref = engine::Ref<GameObject>(panelObject)] {
            if (ref) ref->setActive(false);
        });
    });
    auto& rateButton = b.object("RateUs", &menu, false);
    rateButton.addComponent<engine::Image>();
    rateButton.addComponent<engine::Button>().addListener([ref = engine::Ref<GameObject>(rate)] {
        if (ref) ref->setActive(true);
    });
    auto& prompt = menu.addComponent<menus::RateUsPrompt>();
    prompt.isRateUs = true;
    prompt.RateUsPanel = rate;
    prompt.RateUs = rateButton;

    script.LOADING = loadingOverlay(b, "LOADING", canvas);
    hud.levelCompleteMenu = menu;
    adPlacements(menu, true);
}

// What a player reads on the HUD's buttons; a button is named after what it calls, not what it says.
void labelButtons(Builder& b, GameObject& canvas) {
    static const std::array<std::pair<const char*, const char*>, 16> labels = {{
        {"NextButtonEvent", "Next"}, {"ReplayButtonEvent", "Replay"}, {"RedirectHome", "Home"},
        {"RedirectToHome", "Home"}, {"DoubleRewardBtn", "2x coins"}, {"ShowPauseMenu", "Pause"},
        {"HidePauseMenu", "Resume"}, {"ShowContinue", "Continue"}, {"HideContinue", "No thanks"},
        {"starton_failtime", "Play on"}, {"DisableObjectivePanel", "Start"}, {"DynamicPlayer", "Target"},
        {"RandomAttack", "Pounce"}, {"runbutton", "Run"}, {"ResetPlayer", "Reset"}, {"ShowAchivements", "Achievements"}}};
    std::vector<GameObject*> buttons;
    for (const auto& o : b.scene().objects())
        if (o->getComponent<engine::Button>() && &o->transform().root() == &canvas.transform()) buttons.push_back(o.get());
    for (GameObject* o : buttons)
        for (const auto& [name, label] : labels)
            if (o->name() == name && !o->getComponentInChildren<engine::Text>(true)) b.text("Label", o, label);
}

void buildOtherScreens(Builder& b, UIManagerObject& hud, level::TimeController& timer, GameObject& canvas) {
    auto& pause = screen(b, "pauseMenu", canvas);
    b.button("HidePauseMenu", &pause, hud, "HidePauseMenu");
    b.button("ReplayButtonEvent", &pause, hud, "ReplayButtonEvent");
    b.button("RedirectHome", &pause, hud, "RedirectHome");
    hud.pauseMenu = pause;
    adPlacements(pause, false);

    auto& fail = screen(b, "levelFailMenu", canvas);
    hud.LevelfailSetment = b.text("LevelfailSetment", &fail);
    b.button("ReplayButtonEvent", &fail, hud, "ReplayButtonEvent");
    b.button("RedirectHome", &fail, hud, "RedirectHome");
    b.button("ShowContinue", &fail, hud, "ShowContinue");
    hud.levelFailMenu = fail;
    adPlacements(fail, true);

    // Ten more seconds on the clock: the countdown runs again and the failed screen goes.
    auto& more = screen(b, "ContinuePannel", canvas);
    auto& again = b.button("starton_failtime", &more, timer, "starton_failtime");
    again.addListener(hud, "Reset");
    again.addListener(hud, "HideContinue");
    b.button("HideContinue", &more, hud, "HideContinue");
    hud.ContinuePannel = more;

    auto& timeUp = screen(b, "timeupsDialog", canvas);
    b.button("ReplayButtonEvent", &timeUp, hud, "ReplayButtonEvent");
    b.button("RedirectHome", &timeUp, hud, "RedirectHome");
    hud.timeupsDialog = timeUp;
    adPlacements(timeUp, true);

    hud.loading = loadingOverlay(b, "loading", canvas);
}

// A button that shows or hides `panel`: what a panel's own open and close buttons do in the scene.
void panelButton(Builder& b, std::string name, GameObject& parent, engine::Ref<GameObject> panel, bool show) {
    auto& o = b.object(std::move(name), &parent);
    o.addComponent<engine::Image>();
    o.addComponent<engine::Button>().addListener([panel, show] {
        if (auto* p = panel.get()) p->setActive(show);
    });
}

// The achievements panel, over the result screens it is opened from.
void buildAchievements(Builder& b, GameObject& canvas, const std::vector<engine::Ref<GameObject>>& screens) {
    auto& root = panel(b, "Achivements", &canvas, false, {0.15f, 0.1f}, {0.85f, 0.9f});
    auto& achievements = root.addComponent<level::Achivements>();
    achievements.TotalAmounts = b.text("TotalAmounts", &root, "0");
    for (int k = 1; k <= kAchievementCount; ++k) {
        auto& row = b.object("Achievement" + std::to_string(k), &root);
        const float top = 0.85f - 0.11f * static_cast<float>(k - 1);
        rect(row, {0.05f, top - 0.1f}, {0.95f, top});
        b.text("AchievementText" + std::to_string(k), &row, kAchievementTexts[static_cast<std::size_t>(k - 1)]);
        // Shown by the panel when the milestone is reached; a claimed one shows its mark instead.
        const std::string op = "L" + std::to_string(k) + "_Claim";
        auto& claim = b.button(op, &row, achievements, op);
        claim.gameObject().setActive(false);
        achievements.Claim.emplace_back(claim.gameObject());
        achievements.Tick.emplace_back(b.object("Tick" + std::to_string(k), &row, false));
    }
    achievements.CongratulationsTextArray = {
        b.text("CongratulationsText", &root, "Congratulations!", false).gameObject()};
    panelButton(b, "HideAchivements", root, root, false);
    for (const auto& screen : screens) panelButton(b, "ShowAchivements", *screen, root, true);
}

void buildTableau(Builder& b, UIManagerObject& hud) {
    auto& effect = b.object("CompleteEffect", nullptr, false);
    auto& tableau = effect.addComponent<level::FinalPointAnimal>();
    for (const char* figure : kTableauFigures) tableau.AllAnimals.emplace_back(b.object(figure, &effect, false));
    tableau.SimpleTiger = b.object("SimpleTiger", &effect, false);
    hud.CompleteEffect = effect;
}

} // namespace

HudLinks buildHud(Builder& b, level::TimeController& timer, level::ObjectiveHandler& tracker,
                  level::CounterUp& stopwatch, level::StartElesticAttack& attack) {
    auto& canvas = b.object("GamePlayCanvas");
    canvas.setTag("MainCanvas");
    canvas.addComponent<engine::Canvas>();
    canvas.addComponent<engine::AudioSource>(); // the typing tick
    auto& hud = canvas.addComponent<UIManagerObject>();
    hud.ticksound = engine::makeClip("ticksound", 0.03f);
    hud.counterUp = stopwatch;
    HudLinks links;
    links.hud = hud;
    links.canvas = canvas;

    auto& map = panel(b, "map", &canvas, true, {0.02f, 0.02f}, {0.22f, 0.3f});
    map.addComponent<engine::CanvasGroup>();
    b.image("Minimap", &map);
    hud.map = map;

    buildControls(b, hud, canvas, links, attack);
    hud.timerText = b.text("timerText", &canvas);

    auto& countdown = panel(b, "TimerPanel", &canvas, true, {0.42f, 0.78f}, {0.58f, 0.83f});
    timer.timecounterText = b.text("timecounterText", &countdown);
    timer.TimeUptext = b.text("TimeUptext", &canvas, "", false);

    auto& hint = panel(b, "lastcheckpointPanel", &canvas, false, {0.2f, 0.7f}, {0.8f, 0.76f});
    tracker.lastcheckpointtext = b.text("lastcheckpointtext", &hint);
    auto& overlay = b.image("toFade", &canvas, false);
    overlay.color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
    rect(overlay.gameObject(), {0, 0}, {1, 1});
    tracker.toFade = overlay;

    buildStatement(b, hud, canvas);
    buildCompleteScreen(b, hud, canvas);
    buildOtherScreens(b, hud, timer, canvas);
    buildAchievements(b, canvas, {hud.levelCompleteMenu, hud.levelFailMenu});
    labelButtons(b, canvas);
    buildTableau(b, hud);
    return links;
}

} // namespace content::gameplay
