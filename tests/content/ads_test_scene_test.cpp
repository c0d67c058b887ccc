// The build's ads test screen: loaded by name, its buttons swap its two panels and lead into play.
#include "content/game_content.h"
#include "content/gameplay_scene.h"
#include "content/scenes.h"

#include "engine/scene.h"
#include "engine/ui.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AdsTestSceneTest : public testing_support::EngineTest {
protected:
    AdsTestSceneTest() { content::install(engine()); }

    engine::GameObject* find(const std::string& name) {
        for (const auto& o : engine().scenes().activeScene().objects())
            if (o->name() == name && !o->destroyed()) return o.get();
        return nullptr;
    }
    void click(const std::string& name) {
        std::string error;
        ASSERT_TRUE(engine::clickByName(engine(), name, &error)) << error;
        stepFrames(1);
    }
};

TEST_F(AdsTestSceneTest, ItsButtonsSwapTheMainMenuAndSelectionPanelsAndLoadGamePlay) {
    auto& scenes = engine().scenes();
    EXPECT_EQ(scenes.buildIndexOf(content::kAdsTestSceneName), scenes.sceneCountInBuildSettings() - 1)
        << "after the game's own scenes";
    scenes.loadScene(std::string(content::kAdsTestSceneName));
    stepFrames(2);
    ASSERT_EQ(scenes.activeScene().name(), content::kAdsTestSceneName);
    engine::Ref<engine::GameObject> mainMenu(find("mainMenuPanel")), selection(find("selectionPanel"));
    ASSERT_TRUE(mainMenu && selection);
    EXPECT_TRUE(mainMenu->activeSelf());
    EXPECT_FALSE(selection->activeSelf());

    struct Press {
        const char* button;
        bool mainMenuShown, selectionShown;
    };
    const Press presses[] = {
        {"ShowSelection", false, true}, {"ShowSelection", false, true}, {"ShowMainMenu", true, false},
        {"ShowMainMenu", true, false},  {"ShowSelection", false, true},
    };
    for (const Press& p : presses) {
        click(p.button);
        EXPECT_EQ(mainMenu->activeSelf(), p.mainMenuShown) << p.button;
        EXPECT_EQ(selection->activeSelf(), p.selectionShown) << p.button;
    }

    click("PlayGame");
    stepFrames(1);
    EXPECT_EQ(scenes.activeScene().name(), content::kGamePlaySceneName);
    EXPECT_FALSE(mainMenu) << "the test screen has gone with its scene";
}

} // namespace
