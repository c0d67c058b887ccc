// The objective tracker. Progress reports and kills move `Progress` on at once; what the player sees of the
// change (the swap of scene objects) waits for the fade overlay to peak, so the swap always reads the
// newest `Progress`, also when a second report arrives during a fade.
#include "level/objective_handler.h"

#include "level/by_name_calls.h"
#include "level/level_manager.h"
#include "level/objective_triggers.h"
#include "level/ui_manager_object.h"

#include "engine/engine.h"
#include "engine/physics.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"

#include <stdexcept>
#include <string>

namespace level {

namespace {
// update() moves the alpha by one per scaled second, so from a clear overlay the peak comes after
// about 0.4 s and the way back takes about as long again.
constexpr float kFadePeak = 0.4f;        // overlay alpha at which the objects swap
constexpr float kCaseStepDelay = 0.05f;  // scaled seconds from the hand-over to the first counter refresh
constexpr float kCompleteDelay = 6.0f;   // scaled seconds from the last objective to the complete screen
constexpr int kPointsBarLevelIndex = 18; // level 19 counts points from its first objective

std::string counterText(long long n) { return " " + std::to_string(n); }

// The count sits on the text of the bar's first child; the bar itself may be hidden.
void setCounter(const engine::Ref<engine::GameObject>& bar, long long n) {
    engine::Transform& t = bar->transform();
    auto* text = t.childCount() > 0 ? t.child(0).gameObject().getComponent<engine::Text>() : nullptr;
    if (!text) throw std::logic_error("ObjectiveHandler: '" + bar->name() + "' has no counter text on its first child");
    text->text = counterText(n);
}

void activateObjects(const Objective& objective) {
    for (const auto& a : objective.AsociatedObjects)
        if (a.AObject) a.AObject->setActive(true);
}
} // namespace

void ObjectiveHandler::awake() {
    // The level the level manager switched on, so the level-19 points bar follows the same level.
    currentLevel = profile::rules::levelIndex(profile::PrefsManager::GetCurrentLevel());
}

// The list is moved in and from then on indexed by Progress. Started opens update(), which does
// nothing before this call. The first objective is switched on here because swapObjects() works
// only from Progress 1 up.
void ObjectiveHandler::InitObjeiveMech(std::vector<Objective> All, TargetAnimal targetAnimal,
                                       PointsBar pointsBar) {
    CurrentObjectives = std::move(All);
    Started = true;
    Progress = 0;
    CurrentLevelAnimal = static_cast<int>(targetAnimal);
    currentPointBar = static_cast<int>(pointsBar);
    if (CurrentObjectives.empty()) {
        // Level data is checked at start, so this is a level built in code without objectives.
        engine().log().error("ObjectiveHandler: the level has no objectives");
    } else {
        const Objective& first = CurrentObjectives.front();
        // For the first objective the count has to be loaded here; swapObjects() loads it for
        // later ones. Three associated objects give Enemies = 3.
        if (first.type == ObjectiveTypes::Kill) Enemies = static_cast<int>(first.AsociatedObjects.size());
        activateObjects(first);
    }
    invoke("level_caseScenerio", kCaseStepDelay);
    // Each counter level shows its counter from the start; the scene holds both hidden.
    if (pointsBar == PointsBar::DefenceTowerCounter) UIManagerObject::Instance()->TowerCounterBar->setActive(true);
    if (pointsBar == PointsBar::TratioryCounter) UIManagerObject::Instance()->TraioteryCounterBar->setActive(true);
}

// Progress rises first, because both later steps read it: the refresh shows what is left, and
// advance() picks between a fade and level completion.
void ObjectiveHandler::Progressed() {
    Progress += 1;
    level_caseScenerio();
    advance();
}

void ObjectiveHandler::EnemyKilled() {
    // After the last objective Progress equals the list's size, and further reports push it
    // beyond; the check keeps the index below in range and drops such kills.
    if (Progress < 0 || Progress >= static_cast<int>(CurrentObjectives.size())) return;
    if (CurrentObjectives[Progress].type != ObjectiveTypes::Kill) return;
    Enemies -= 1;
    if (currentPointBar == static_cast<int>(PointsBar::DefenceTowerCounter))
        setCounter(UIManagerObject::Instance()->TowerCounterBar, Enemies);
    // With Enemies at 3, the first two kills leave 2 and 1 and stop here; the third leaves 0 and
    // takes the same steps as Progressed().
    if (Enemies <= 0) {
        Progress += 1;
        level_caseScenerio();
        advance();
    }
}

void ObjectiveHandler::level_caseScenerio() {
    selectedPlayer = LevelManger::Instance()->selectPlayer;
    auto hud = UIManagerObject::Instance();
    // Five objectives with Progress 2 show 3. The size is made signed before the subtraction,
    // because in unsigned arithmetic a Progress beyond the end would wrap to a huge number.
    if (currentPointBar == static_cast<int>(PointsBar::TratioryCounter))
        setCounter(hud->TraioteryCounterBar, static_cast<long long>(CurrentObjectives.size()) - Progress);
    if (currentPointBar == static_cast<int>(PointsBar::DefenceTowerCounter)) setCounter(hud->TowerCounterBar, Enemies);
    if (currentLevel == kPointsBarLevelIndex && Progress == 0) {
        hud->pointsBar->setActive(true);
        hud->PointsCounter(0);
    }
}

// The alpha is not reset, so a report during a fade continues from the current value: at 0.2 on
// the way out, it climbs from 0.2 to the peak again and swapObjects() runs once more.
void ObjectiveHandler::advance() {
    if (Progress < static_cast<int>(CurrentObjectives.size())) {
        toFade->gameObject().setActive(true);
        fading = true;
        fadeIn = true;
        fadeOut = false;
    } else {
        // No fade is started for the last objective, so this class leaves its objects as they are
        // while the HUD waits out the delay.
        UIManagerObject::Instance()->ShowLevelCompleteAfter(kCompleteDelay, static_cast<TargetAnimal>(CurrentLevelAnimal));
    }
}

void ObjectiveHandler::update() {
    if (!Started || !fading) return;
    engine::Image& overlay = *toFade;
    const float dt = engine().time().deltaTime();
    if (fadeIn) {
        overlay.color.a += dt;
        // A frame rarely lands exactly on the peak: 0.39 plus a step of 0.02 gives 0.41, which
        // must count. Clearing fadeIn in the same frame makes the swap run once per fade-in.
        if (overlay.color.a >= kFadePeak) {
            fadeIn = false;
            fadeOut = true;
            swapObjects();
        }
    } else if (fadeOut) {
        overlay.color.a -= dt;
        if (overlay.color.a <= 0.0f) {
            fading = fadeIn = fadeOut = false;
            overlay.gameObject().setActive(false);
        }
    }
}

void ObjectiveHandler::swapObjects() {
    const int count = static_cast<int>(CurrentObjectives.size());
    // The last objective can be met while a fade is still running; there is then no next one, and
    // the fade finishes without a swap.
    if (Progress < 1 || Progress >= count) return;
    // Switching off comes before switching on, so an object listed in both objectives ends up
    // active.
    for (const auto& a : CurrentObjectives[Progress - 1].AsociatedObjects)
        if (a.DisableOnNext && a.AObject) a.AObject->setActive(false);
    const Objective& next = CurrentObjectives[Progress];
    activateObjects(next);
    if (next.type == ObjectiveTypes::Kill) Enemies = static_cast<int>(next.AsociatedObjects.size());
}

// The text changes at once, while the panel follows by delayed calls; both delays count from now,
// so the hint is visible for 12 s.
void ObjectiveHandler::checklastobjective(const std::string& text) {
    lastcheckpointtext->text = text;
    invoke("on_highlightedtext", 3.0f);
    invoke("off_highlightedtext", 15.0f);
}

void ObjectiveHandler::settextontext(const std::string& settext) {
    lastcheckpointtext->text = settext;
    invoke("on_highlightedtext", 0.1f);
    invoke("off_highlightedtext", 5.0f);
}

void ObjectiveHandler::on_highlightedtext() { showHint(true); }
void ObjectiveHandler::off_highlightedtext() { showHint(false); }

void ObjectiveHandler::showHint(bool on) {
    engine::Transform* panel = lastcheckpointtext->transform().parent();
    if (!panel) throw std::logic_error("ObjectiveHandler: lastcheckpointtext has no hint panel above it");
    panel->gameObject().setActive(on);
}

void ObjectiveHandler::EnableIt() {
    // Both at() calls count from zero and throw std::out_of_range when the level has fewer than
    // four objectives or the fourth has fewer than three objects.
    const auto& target = CurrentObjectives.at(3).AsociatedObjects.at(2).AObject;
    auto* body = target->getComponent<engine::Rigidbody>();
    if (!body) throw std::logic_error("ObjectiveHandler.EnableIt: '" + target->name() + "' has no rigid body");
    body->setKinematic(false);
}

void ObjectiveHandler::VehicleMakeActive() {
    const auto& animal = LevelManger::Instance()->selectPlayer;
    engine::Component* trigger = componentNamed(*animal, "TriggerObject");
    if (!trigger) throw std::logic_error("ObjectiveHandler: the player's animal has no TriggerObject");
    const std::vector<engine::Value> vehicle{3};
    engine().operations().callOn(*trigger, "MakeVehicleActive", vehicle);
    CurrentObjectives.at(0).AsociatedObjects.at(1).AObject->setActive(false);
    CurrentObjectives.at(1).AsociatedObjects.at(1).AObject->setActive(false);
    UIManagerObject::Instance()->ShowDialog("Another Driving job ? Transport loaded cars to the destination.");
}

void ObjectiveHandler::VehicleMakeActiveLevel9() { VehicleMakeActive(); }

void bindObjectiveOperations(engine::Operations& ops) {
    using H = ObjectiveHandler;
    // Delayed calls use these strings, so they must match the names passed to invoke() above. The
    // casts pick the two overloads of settextontext, which share one name.
    ops.type<H>("ObjectiveHandler")
        .op("Progressed", &H::Progressed)
        .op("EnemyKilled", &H::EnemyKilled)
        .op("level_caseScenerio", &H::level_caseScenerio)
        .op("checklastobjective", &H::checklastobjective)
        .op("settextontext", static_cast<void (H::*)(const std::string&)>(&H::settextontext))
        .op("settextontext", static_cast<void (H::*)()>(&H::settextontext))
        .op("on_highlightedtext", &H::on_highlightedtext)
        .op("off_highlightedtext", &H::off_highlightedtext)
        .op("EnableIt", &H::EnableIt)
        .op("VehicleMakeActive", &H::VehicleMakeActive)
        .op("VehicleMakeActiveLevel9", &H::VehicleMakeActiveLevel9);
    ops.type<Progressed>("Progressed");
    ops.type<WaitProgress>("WaitProgress").op("ReportProgress", &WaitProgress::ReportProgress);
    ops.type<WaypointReached>("WaypointReached");
}

} // namespace level
