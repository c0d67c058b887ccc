#include "level/level_intro.h"

#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "level/time_controller.h"
#include "level/ui_manager_object.h"

#include "engine/engine.h"

namespace level {

namespace {
void setAll(const std::vector<engine::Ref<engine::GameObject>>& objects, bool active) {
    for (const auto& o : objects)
        if (o) o->setActive(active);
}
} // namespace

void LevelIntro::awake() {
    auto manager = LevelManger::Instance();
    manager->Levelreward = coins;
    if (manager->FreeLookCam) manager->FreeLookCam->setActive(true);
    TimeController::Instance()->timeToCompleteLevel = static_cast<float>(time);
    manager->playerposition = position;

    auto hud = UIManagerObject::Instance();
    hud->CurrentObjectiveStatment = LevelStatment;
    hud->isAutoAttack = isAutoAttack;
    hud->CutSceneDelay = DisableCutSceneDelay;

    // A level may do without an intro camera; one that has it may hold the dummy's pose.
    if (DontRotate && Cam && CamDummie) Cam->transform().setRotation(CamDummie->transform().rotation());

    setAll(ToEnable, true);
    invoke("DisableThingsDelay", disableThingDelay);
    engine().log().debug("Enable Level");
}

void LevelIntro::DisableThingsDelay() { setAll(ToDisable, false); }

void LevelIntro::EndIt() {
    if (CamDummie) CamDummie->setActive(false);
    if (Cam) Cam->gameObject().setActive(false);
    setAll(ToEnable, false);
    setAll(ToDisable, true);
    // The removal takes effect at the end of the frame; the pending hide must not fire before then.
    cancelInvoke();
    engine().destroy(*this);
    EndItAgain();
}

void LevelIntro::EndItAgain() {
    auto tracker = ObjectiveHandler::Instance();
    tracker->InitObjeiveMech(All, CompleteAnimal, PointsBar);
    tracker->Progress = 0;
}

} // namespace level
