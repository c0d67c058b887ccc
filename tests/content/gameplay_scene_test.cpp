#include "content/game_content.h"
#include "content/gameplay_scene.h"
#include "content/level_data.h"

#include "engine/input.h"
#include "engine/render_model.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/transform.h"
#include "engine_fixture.h"
#include "level/ai_show_for_attack.h"
#include "level/change_canvas_group.h"
#include "level/enemy_animal_ai.h"
#include "level/level_intro.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "level/time_controller.h"
#include "level/ui_manager_object.h"
#include "profile/prefs_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using profile::PrefsManager;

namespace {

class GamePlaySceneTest : public testing_support::EngineTest {
protected:
    GamePlaySceneTest() : data_(content::loadGameData(content::dataDirectory())) { content::install(engine()); }

    // Loads "GamePlay" as the menus leave it for `mode` ("free" or "challange") and `levelNumber`.
    void play(const std::string& mode, int levelNumber) {
        PrefsManager::SetGameMode(mode);
        PrefsManager::SetCurrentLevel(levelNumber);
        PrefsManager::SetLevelMode(levelNumber >= content::kFirstSnowLevel ? 1 : 0);
        engine().scenes().loadScene(std::string(content::kGamePlaySceneName));
        stepFrames(2); // the load completes at the end of the first frame; start() runs in the second
    }

    level::LevelManger& manager() { return *level::LevelManger::Instance(); }

    const content::GameData data_;
};

TEST_F(GamePlaySceneTest, TheBuildListsSplashMenuAndGamePlayInOrderThenTheAdsTestScreen) {
    auto& scenes = engine().scenes();
    ASSERT_EQ(scenes.sceneCountInBuildSettings(), 4);
    EXPECT_EQ(scenes.nameOfBuildIndex(0), "Splash");
    EXPECT_EQ(scenes.nameOfBuildIndex(1), "MenuScene");
    EXPECT_EQ(scenes.nameOfBuildIndex(2), "GamePlay");
    EXPECT_EQ(scenes.nameOfBuildIndex(3), "AdsTest");
}

TEST_F(GamePlaySceneTest, FreeModeKeepsEveryLevelRootOffAndRoamsTheWorldWithoutThePlayersKind) {
    PrefsManager::SetSelectedPlayerValue(3);
    play("free", 7);
    auto& m = manager();
    ASSERT_EQ(m.Levels.size(), 40u);
    for (std::size_t i = 0; i < m.Levels.size(); ++i) {
        ASSERT_TRUE(m.Levels[i]) << i;
        EXPECT_EQ(m.Levels[i]->name(), "Level" + std::to_string(i + 1));
        EXPECT_FALSE(m.Levels[i]->activeSelf()) << i;
    }
    ASSERT_EQ(m.FreeModeAnimals.size(), data_.freeWorld.animals.size());
    for (std::size_t i = 0; i < m.FreeModeAnimals.size(); ++i)
        EXPECT_EQ(m.FreeModeAnimals[i]->activeInHierarchy(), i != 3) << i;
    EXPECT_TRUE(m.AllCoins->activeInHierarchy());
    EXPECT_EQ(m.AllCoins->transform().childCount(), data_.freeWorld.coins.size());
    EXPECT_TRUE(m.FreeLookCam->activeInHierarchy());
    bool atASpawnPoint = false;
    for (const auto& p : data_.freeWorld.spawnPoints)
        atASpawnPoint |= glm::distance(m.selectPlayer->transform().position(), p.position) < 1e-3f;
    EXPECT_TRUE(atASpawnPoint);
    // The countdown has run for the one frame since the start.
    EXPECT_NEAR(level::TimeController::Instance()->timeToCompleteLevel, data_.freeWorld.runSeconds, 0.02);
}

// Each stored level switches on its own root alone, whose intro pushes that level's data into the managers;
// the objects its objectives link are its own, named by their ids, and wait switched off for their turn
// unless the intro shows them.
TEST_F(GamePlaySceneTest, EveryLevelStartsFromItsDataWithItsObjectivesLinkedToItsOwnObjects) {
    for (const auto& def : data_.levels) {
        SCOPED_TRACE("level " + std::to_string(def.number));
        play("challange", def.number);
        auto& m = manager();
        const std::size_t index = static_cast<std::size_t>(def.number - 1);
        for (std::size_t i = 0; i < m.Levels.size(); ++i) ASSERT_EQ(m.Levels[i]->activeSelf(), i == index) << i;

        EXPECT_EQ(m.Levelreward, def.reward);
        // Levels 1-5 have no countdown; the others have run theirs for the one frame since the start.
        EXPECT_NEAR(level::TimeController::Instance()->timeToCompleteLevel, def.time, 0.02);
        auto hud = level::UIManagerObject::Instance();
        EXPECT_EQ(hud->CurrentObjectiveStatment, def.statement);
        EXPECT_EQ(hud->isAutoAttack, def.autoAttack);
        EXPECT_LT(glm::distance(m.selectPlayer->transform().position(), def.spawn.position), 1e-3f);

        auto& root = *m.Levels[index];
        auto* intro = root.getComponent<level::LevelIntro>();
        ASSERT_NE(intro, nullptr);
        EXPECT_EQ(intro->CompleteAnimal, def.target);
        EXPECT_EQ(intro->PointsBar, def.counter);
        ASSERT_EQ(intro->All.size(), def.objectives.size());
        for (std::size_t o = 0; o < def.objectives.size(); ++o) {
            const auto& links = def.objectives[o].objects;
            ASSERT_EQ(intro->All[o].type, def.objectives[o].type);
            ASSERT_EQ(intro->All[o].AsociatedObjects.size(), links.size());
            for (std::size_t k = 0; k < links.size(); ++k) {
                const auto& linked = intro->All[o].AsociatedObjects[k];
                ASSERT_TRUE(linked.AObject) << links[k].ref;
                EXPECT_EQ(linked.AObject->name(), links[k].ref);
                EXPECT_TRUE(linked.AObject->transform().isChildOf(root.transform())) << links[k].ref;
                const auto& shownByIntro = def.intro.toEnable;
                EXPECT_EQ(linked.AObject->activeSelf(),
                          std::find(shownByIntro.begin(), shownByIntro.end(), links[k].ref) != shownByIntro.end())
                    << links[k].ref;
                EXPECT_EQ(linked.DisableOnNext, links[k].disableOnNext);
            }
        }
    }
}

// A level's intro shows its camera over the follow camera and the entities it names while the statement is up,
// hides the ones it names after its delay, and hands over to play when the player closes the statement.
TEST_F(GamePlaySceneTest, LevelIntrosShowTheirCameraAndObjectsUntilPlayStarts) {
    int withIntro = 0;
    for (const auto& def : data_.levels) {
        const auto& d = def.intro;
        if (!d.cam && d.toEnable.empty() && d.toDisable.empty()) continue;
        ++withIntro;
        SCOPED_TRACE("level " + std::to_string(def.number));
        play("challange", def.number);
        auto& root = *manager().Levels[static_cast<std::size_t>(def.number - 1)];
        auto entity = [&](const std::string& id) -> engine::GameObject& {
            return root.transform().find(id)->gameObject();
        };
        auto* intro = root.getComponent<level::LevelIntro>();
        ASSERT_NE(intro, nullptr);
        engine::GameObject* cam = nullptr;
        if (d.cam) {
            ASSERT_TRUE(intro->Cam);
            cam = &intro->Cam->gameObject();
            EXPECT_TRUE(cam->activeInHierarchy()) << "the intro shows its camera";
            EXPECT_GT(intro->Cam->depth, engine::Camera::main()->depth) << "drawn over the follow camera";
            if (def.number == 1) {
                EXPECT_EQ(cam->name(), "Level1Camera");
                EXPECT_EQ(manager().Level1Camera.get(), cam);
            }
            if (d.dontRotate) {
                const float dot = glm::dot(cam->transform().rotation(), intro->CamDummie->transform().rotation());
                EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << "the camera takes the dummy's rotation";
            }
        }
        for (const auto& id : d.toEnable) EXPECT_TRUE(entity(id).activeSelf()) << id;
        stepSeconds(d.disableThingDelay + 0.05);
        for (const auto& id : d.toDisable) EXPECT_FALSE(entity(id).activeSelf()) << id;

        level::UIManagerObject::Instance()->DisableObjectivePanel();
        if (cam) {
            EXPECT_FALSE(cam->activeSelf());
        }
        if (d.camDummie) {
            EXPECT_FALSE(root.transform().find("CamDummie")->gameObject().activeSelf());
        }
        for (const auto& id : d.toDisable) EXPECT_TRUE(entity(id).activeSelf()) << id;
        const auto& first = def.objectives.front().objects;
        for (const auto& id : d.toEnable) {
            const bool current = std::any_of(first.begin(), first.end(), [&](const auto& l) { return l.ref == id; });
            EXPECT_EQ(entity(id).activeSelf(), current) << id << ": shown again only with its objective";
        }
        EXPECT_TRUE(engine::Camera::main()->gameObject().activeInHierarchy());
    }
    EXPECT_GE(withIntro, 3) << "the first levels have intros";
}

// Continue on the failed screen runs the clock again and play goes on: the controls are back and a failure
// reported before the screen showed does not bring it back; the next time-up ends the level again.
TEST_F(GamePlaySceneTest, ContinueOnTheFailedScreenLetsThePlayerPlayOn) {
    play("challange", 12);
    auto hud = level::UIManagerObject::Instance();
    auto timer = level::TimeController::Instance();
    stepSeconds(10.0);
    ASSERT_TRUE(engine::clickByName(engine(), "DisableObjectivePanel"));
    timer->timeToCompleteLevel = 1.0f;
    stepSeconds(1.5);                                             // time up: the failed screen 2 s later
    hud->ShowLevelFailAfter(3.0f, "Beware Of Other Animals");   // and the animal dies meanwhile
    stepSeconds(1.6);
    ASSERT_TRUE(hud->levelFailMenu->activeSelf());
    ASSERT_EQ(engine().time().timeScale(), 0.0f);

    ASSERT_TRUE(engine::clickByName(engine(), "ShowContinue"));
    ASSERT_TRUE(engine::clickByName(engine(), "starton_failtime"));
    EXPECT_FALSE(hud->levelFailMenu->activeSelf());
    EXPECT_FALSE(hud->ContinuePannel->activeSelf());
    EXPECT_TRUE(hud->controlsCanvas->activeInHierarchy());
    stepSeconds(9.0);
    EXPECT_FALSE(hud->levelFailMenu->activeSelf()) << "the death reported before the screen stays gone";
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    stepSeconds(3.5);
    EXPECT_TRUE(hud->levelFailMenu->activeSelf()) << "the ten more seconds ran out";
    EXPECT_EQ(hud->LevelfailSetment->text, "Oh no Time up !");
}

// The levels that count territories down show their counter from the start.
TEST_F(GamePlaySceneTest, TerritoryLevelsShowTheirCounter) {
    int territoryLevels = 0;
    for (const auto& def : data_.levels) {
        if (def.counter != level::PointsBar::TratioryCounter) continue;
        ++territoryLevels;
        SCOPED_TRACE("level " + std::to_string(def.number));
        play("challange", def.number);
        stepSeconds(10.0);
        auto hud = level::UIManagerObject::Instance();
        hud->DisableObjectivePanel();
        stepSeconds(0.1);
        EXPECT_TRUE(hud->TraioteryCounterBar->activeInHierarchy());
        EXPECT_EQ(hud->TraioteryCounterBar->transform().child(0).gameObject().getComponent<engine::Text>()->text,
                  " " + std::to_string(def.objectives.size()));
    }
    EXPECT_GE(territoryLevels, 1);
}

// Collected coins of free mode come back every 8 s, as the coin-return binding of the free world has it.
TEST_F(GamePlaySceneTest, FreeModeCoinsComeBackEightSecondsAfterTheRunStarts) {
    play("free", 1);
    auto& coins = *manager().AllCoins;
    ASSERT_GE(coins.transform().childCount(), 2u);
    auto& first = coins.transform().child(0).gameObject();
    auto& second = coins.transform().child(1).gameObject();
    first.setActive(false); // picked up
    level::UIManagerObject::Instance()->DisableObjectivePanel(); // the statement would freeze the run
    stepSeconds(7.5);
    EXPECT_FALSE(first.activeSelf());
    stepSeconds(0.6);
    EXPECT_TRUE(first.activeSelf());
    second.setActive(false);
    stepSeconds(8.0);
    EXPECT_TRUE(second.activeSelf()) << "and again for as long as the run lasts";
}

// The achievements panel opens from both result screens and pays a reached milestone once.
TEST_F(GamePlaySceneTest, AchievementsOpenFromTheResultScreensAndPayAReachedMilestone) {
    PrefsManager::SetLevelLocking(5);
    PrefsManager::SetCoinsValue(40);
    play("challange", 2);
    auto hud = level::UIManagerObject::Instance();
    stepSeconds(10.0);
    hud->DisableObjectivePanel();
    hud->ShowLevelFailAfter(0.5f, "Beware fall from Height.");
    stepSeconds(0.6);
    ASSERT_TRUE(hud->levelFailMenu->activeSelf());
    ASSERT_TRUE(engine::clickByName(engine(), "ShowAchivements"));
    auto* panel = engine().find("Achivements");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy());
    stepFrames(1); // the panel starts
    EXPECT_EQ(engine().find("TotalAmounts")->getComponent<engine::Text>()->text, "40");
    ASSERT_TRUE(engine::clickByName(engine(), "L1_Claim"));
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 240);
    EXPECT_FALSE(engine::clickByName(engine(), "L1_Claim")) << "claimed: its button is gone";
    EXPECT_FALSE(engine::clickByName(engine(), "L2_Claim")) << "level 7 is not unlocked yet";
    EXPECT_TRUE(engine().find("Tick1")->activeInHierarchy());
    ASSERT_TRUE(engine::clickByName(engine(), "HideAchivements"));
    EXPECT_FALSE(panel->activeInHierarchy());

    // The complete screen reaches the same panel.
    hud->levelFailMenu->setActive(false);
    hud->ShowLevelComplete();
    ASSERT_TRUE(engine::clickByName(engine(), "ShowAchivements"));
    EXPECT_TRUE(panel->activeInHierarchy());
}

// The complete screen asks for a rating after the first level of a set (while the player has not rated)
// and offers its rate button after the second, whatever the player has done.
TEST_F(GamePlaySceneTest, TheCompleteScreenAsksForARatingAfterTheFirstLevelsOfASet) {
    struct Case {
        int level;
        int rated;
        bool panel;
        bool button;
    };
    for (const Case c : {Case{1, 0, true, false}, Case{1, 1, false, false}, Case{21, 0, true, false},
                         Case{2, 1, false, true}, Case{22, 0, false, true}, Case{3, 0, false, false}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", rated " << c.rated);
        PrefsManager::SetRateUs(c.rated);
        play("challange", c.level);
        auto hud = level::UIManagerObject::Instance();
        hud->ShowLevelComplete();
        stepFrames(1);
        auto& menu = hud->levelCompleteMenu->transform();
        auto shown = [&](const char* name) {
            for (std::size_t i = 0; i < menu.childCount(); ++i)
                if (menu.child(i).gameObject().name() == name) return menu.child(i).gameObject().activeInHierarchy();
            ADD_FAILURE() << "the complete screen has no " << name;
            return false;
        };
        EXPECT_EQ(shown("RatePannel"), c.panel);
        EXPECT_EQ(shown("RateUs"), c.button);
        if (c.panel) {
            ASSERT_TRUE(engine::clickByName(engine(), "FillImage0.6"));
            EXPECT_FALSE(shown("RatePannel"));
            EXPECT_EQ(PrefsManager::GetRateUs(), 1);
        }
    }
}

// A stored level beyond the last plays level 1 as level 1 (untimed, so it cannot run out of time at once);
// one of 0 or below plays no level. Either way the scene runs and play can go on for as long as it likes.
TEST_F(GamePlaySceneTest, AStoredLevelOutsideTheSetsNeverFailsTheLevelOrStopsTheScene) {
    struct Case {
        int stored;
        int played; // 0: none
    };
    const Case cases[] = {{41, 1}, {std::numeric_limits<int>::max(), 1}, {0, 0}, {std::numeric_limits<int>::min(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        restart();
        content::install(engine());
        play("challange", c.stored);
        auto& m = manager();
        for (std::size_t i = 0; i < m.Levels.size(); ++i)
            EXPECT_EQ(m.Levels[i]->activeSelf(), static_cast<int>(i) + 1 == c.played) << i;
        auto hud = level::UIManagerObject::Instance();
        if (c.played) {
            EXPECT_EQ(hud->CurrentObjectiveStatment, data_.levels[0].statement);
        }
        stepSeconds(10.0);
        hud->DisableObjectivePanel();
        stepSeconds(20.0);
        EXPECT_FALSE(hud->levelFailMenu->activeSelf());
        EXPECT_FALSE(level::TimeController::Instance()->enabled()) << "level 1 has no countdown";
        EXPECT_EQ(engine().time().timeScale(), 1.0f);
    }
}

// The data folder can be moved with POUNCE_CONTENT_DIR; a file there with a mistake stops the game before
// a single operation or scene is registered.
class GamePlayData : public testing_support::EngineTest {};

TEST_F(GamePlayData, AFileWithAMistakeStopsTheGameBeforeAnythingIsRegistered) {
    testing_support::TempDir data;
    std::filesystem::copy(content::dataDirectory() / "free_world.json", data.path() / "free_world.json");
    nlohmann::json levels = nlohmann::json::parse(std::ifstream(content::dataDirectory() / "levels.json"));
    levels["levels"][6]["objectives"][1]["count"] = -2;
    std::ofstream(data.path() / "levels.json") << levels.dump();

    struct Override {
        explicit Override(const std::filesystem::path& dir) { ::setenv("POUNCE_CONTENT_DIR", dir.c_str(), 1); }
        ~Override() { ::unsetenv("POUNCE_CONTENT_DIR"); }
    } override(data.path());
    try {
        content::install(engine());
        FAIL() << "a broken level file was accepted";
    } catch (const content::DataError& e) {
        EXPECT_EQ(std::string(e.what()), (data.path() / "levels.json").string() +
                                             ": level 7: objectives[1].count must be a positive integer, got -2");
    }
    EXPECT_EQ(engine().scenes().sceneCountInBuildSettings(), 0);
    EXPECT_FALSE(engine().operations().hasType("UIManagerObject"));
}

} // namespace

namespace {

class GamePlayCombatTest : public GamePlaySceneTest {
protected:
    // Closes the statement, so play runs.
    void startPlay(int levelNumber) {
        play("challange", levelNumber);
        stepSeconds(10.0);
        level::UIManagerObject::Instance()->DisableObjectivePanel();
        stepFrames(2);
    }
    engine::GameObject& player() { return *manager().selectPlayer; }
    engine::Input& input() { return engine().service<engine::Input>(); }
    void putPlayer(const engine::Vec3& at, float yaw) {
        player().transform().setPosition(at);
        player().transform().setEulerAngles({0.0f, yaw, 0.0f});
    }
};

// The bite of the animal's mouth counts a tower's hits and breaks it after them, as a kill of its objective.
TEST_F(GamePlayCombatTest, BitesBreakALevelsTowerAfterItsHits) {
    startPlay(11);
    const auto& def = data_.levels[10];
    const auto& towerDef = def.props[0];
    auto* tower = engine().find(towerDef.id);
    ASSERT_NE(tower, nullptr);
    putPlayer(towerDef.pose.position + engine::Vec3{0.0f, 0.0f, -2.1f}, 0.0f);
    auto tracker = level::ObjectiveHandler::Instance();
    const int before = tracker->Enemies;
    for (int bite = 0; bite <= towerDef.hitCount; ++bite) {
        input().pressButton("RandomAttack");
        stepSeconds(1.2);
    }
    EXPECT_EQ(tracker->Enemies, before - 1);
    EXPECT_EQ(tower->tag(), "Untagged");
}

} // namespace

namespace {

// Every enemy of every level carries the settings its data gives, and its marker button attacks it.
TEST_F(GamePlaySceneTest, EveryEnemyIsBuiltWithItsDataAndAMarkerButtonThatAttacksIt) {
    for (const auto& def : data_.levels) {
        SCOPED_TRACE("level " + std::to_string(def.number));
        play("challange", def.number);
        auto& root = *manager().Levels[static_cast<std::size_t>(def.number - 1)];
        for (const auto& e : def.enemies) {
            SCOPED_TRACE(e.id);
            auto* o = root.transform().find(e.id);
            ASSERT_NE(o, nullptr);
            auto* show = o->gameObject().getComponent<level::AIShowForAttack>();
            auto* ai = o->gameObject().getComponent<level::EnemyAnimalAi>();
            ASSERT_TRUE(show && ai);
            EXPECT_EQ(show->attackingDistance, e.attackingDistance);
            EXPECT_EQ(show->ShowForElecticAttack, e.markable);
            EXPECT_EQ(show->isRabbit, e.isRabbit);
            EXPECT_EQ(show->isEatAtEnd, e.isEatAtEnd);
            EXPECT_EQ(show->deathReplacement, !e.deathReplacement.empty());
            EXPECT_EQ(ai->attackCooldown, e.biteCooldown);
            EXPECT_EQ(ai->targetTag.empty(), !e.hostile);
            EXPECT_EQ(o->gameObject().tag(), e.tag);
            ASSERT_TRUE(show->hudShow && show->renderer);
            // The pounce enables the ragdoll capsule of the second child.
            EXPECT_EQ(&show->renderer->transform(), &o->child(1));
            auto* button = show->hudShow->transform().find("ButtonSetTarget");
            ASSERT_NE(button, nullptr);
            auto* tap = button->gameObject().getComponent<level::ChangeCanvasGroup>();
            ASSERT_NE(tap, nullptr);
            EXPECT_EQ(tap->AiPlayer.get(), o);
        }
    }
}

// The volumes a level designer places do what their kind says when the animal walks in.
TEST_F(GamePlayCombatTest, FailAndFallVolumesFailTheLevelWithTheirOwnStatement) {
    struct Case {
        int level;
        const char* volume;
        std::string statement;
    };
    const Case cases[] = {{4, "highway", "Crashed!!! \n Drive carefully."}, {9, "gorge", "Beware fall from Height."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        restart();
        content::install(engine());
        startPlay(c.level);
        auto* volume = engine().find(c.volume);
        ASSERT_NE(volume, nullptr);
        putPlayer(volume->transform().position(), 0.0f);
        stepSeconds(2.5);
        auto hud = level::UIManagerObject::Instance();
        EXPECT_TRUE(hud->levelFailMenu->activeSelf());
        EXPECT_EQ(hud->LevelfailSetment->text, c.statement);
    }
}

// The cub follows its mother into the den; two seconds of standing there rescue it.
TEST_F(GamePlayCombatTest, TheCubLedIntoItsDenMeetsTheRescueObjective) {
    startPlay(14);
    auto tracker = level::ObjectiveHandler::Instance();
    tracker->Progressed(); // the gorillas and the cage: the den's objective is current
    tracker->Progressed();
    stepSeconds(1.0);
    ASSERT_EQ(tracker->Progress, 2);
    auto* cub = engine().find("cub");
    auto* den = engine().find("den");
    ASSERT_TRUE(cub && den && cub->activeInHierarchy());
    putPlayer(den->transform().position() + engine::Vec3{1.0f, 0.0f, 0.0f}, 0.0f);
    stepSeconds(4.0);
    EXPECT_EQ(tracker->Progress, 3);
    EXPECT_EQ(engine().find("cub"), nullptr) << "home: the parked cub is gone";
}

} // namespace

namespace {

TEST_F(GamePlaySceneTest, TheStoryIsTypedForAPlayerWhoHasNeverFinishedAGame) {
    play("challange", 1);
    auto* text = engine().find("FirstTimeGameText");
    ASSERT_NE(text, nullptr) << "a first game shows the story panel";
    const std::string story = text->getComponent<engine::Text>()->text;
    EXPECT_TRUE(story.empty()) << "typing clears the text first, even while the statement holds time still";
    // 1 s before the first letter, then a letter each 0.05 s of real time.
    stepSeconds(1.0 + 0.05 * 200);
    EXPECT_NE(text->getComponent<engine::Text>()->text.find("valley"), std::string::npos);

    PrefsManager::SetFirstTimeGame(1);
    play("challange", 1);
    EXPECT_EQ(engine().find("FirstTimeGameText"), nullptr) << "no story once a game was finished";
}

} // namespace
