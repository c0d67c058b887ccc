#include "engine_fixture.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

struct Marker : Component {
    std::vector<std::string>* journal = nullptr;
    void awake() override {
        if (journal) journal->push_back(gameObject().name() + ":awake");
    }
    void start() override {
        if (journal) journal->push_back(gameObject().name() + ":start");
    }
    void onDestroy() override {
        if (journal) journal->push_back(gameObject().name() + ":onDestroy");
    }
};

class SceneTest : public testing_support::EngineTest {
protected:
    SceneTest() {
        for (const char* name : {"First", "Second"})
            engine().scenes().addToBuild(name, [this, name](Scene& s) {
                auto& root = s.createObject(std::string(name) + "Root");
                root.addComponent<Marker>().journal = &journal;
                auto& hidden = s.createObject(std::string(name) + "Hidden", &root.transform());
                hidden.setActive(false);
                hidden.addComponent<Marker>().journal = &journal;
            });
    }
    std::vector<std::string> journal;
};

TEST_F(SceneTest, SingleLoadCompletesAtFrameEndAndReplacesAllButPersistentObjects) {
    std::vector<std::string> loaded;
    engine().scenes().addLoadedListener([&](Scene& s, LoadSceneMode) {
        loaded.push_back(s.name());
        journal.push_back("loaded:" + s.name());
    });
    engine().scenes().loadScene(std::string("First"));
    EXPECT_EQ(engine().scenes().activeScene().name(), "Untitled") << "nothing happens before the frame ends";
    engine().frame(0.01);
    EXPECT_EQ(engine().scenes().activeScene().name(), "First");
    EXPECT_EQ(journal, (std::vector<std::string>{"FirstRoot:awake", "loaded:First"}));
    engine().frame(0.01);
    EXPECT_EQ(journal.back(), "FirstRoot:start");

    auto& keeper = engine().createObject("keeper");
    engine().scenes().dontDestroyOnLoad(keeper);
    Ref<GameObject> keep = keeper;
    Ref<GameObject> firstRoot = engine().find("FirstRoot");
    journal.clear();
    engine().scenes().loadScene(1);
    engine().frame(0.01);
    EXPECT_FALSE(firstRoot);
    EXPECT_TRUE(keep);
    EXPECT_EQ(journal, (std::vector<std::string>{"FirstRoot:onDestroy", "SecondRoot:awake", "loaded:Second"}))
        << "a child that never woke gets no onDestroy";
    EXPECT_EQ(loaded, (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(engine().scenes().loadedScenes().size(), 2u) << "Second and the persistent scene";
}

TEST_F(SceneTest, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    engine().scenes().simulatedLoadSeconds = 0.5;
    auto op = engine().scenes().loadSceneAsync(std::string("Second"));
    op->allowSceneActivation = false;
    float last = 0;
    for (int i = 0; i < 60; ++i) {
        engine().frame(1.0 / 60);
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(engine().find("SecondRoot"), nullptr);
    op->allowSceneActivation = true;
    engine().frame(1.0 / 60);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_NE(engine().find("SecondRoot"), nullptr);
}

TEST_F(SceneTest, UnknownScenesAreRefusedClearly) {
    EXPECT_THROW(engine().scenes().loadScene(std::string("Nowhere")), std::invalid_argument);
    EXPECT_THROW(engine().scenes().loadScene(7), std::invalid_argument);
    EXPECT_EQ(engine().scenes().buildIndexOf("Second"), 1);
}

TEST_F(SceneTest, SameSeedSameRandomSequence) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        const int x = a.range(0, 3);
        EXPECT_EQ(x, b.range(0, 3));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 3) << "the maximum of an int range is excluded";
        const float f = a.range(1.0f, 2.0f);
        EXPECT_EQ(f, b.range(1.0f, 2.0f));
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
    EXPECT_EQ(a.range(5, 5), 5);
}

} // namespace
