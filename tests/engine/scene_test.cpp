/*
 * Checks how scenes are loaded, replaced and searched. The fixture registers two scenes whose
 * builders put journalling components on their objects, so a test can compare the order of wake,
 * load, start and destroy calls with an expected list. Loads only take effect when a frame is run,
 * which is why the tests step the engine between a request and its result. One long randomised
 * test compares tag lookups with a plain walk over the objects, and a last one checks that seeded
 * random numbers repeat.
 */
#include "engine_fixture.h"

#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Writes each lifecycle call as "object:event". The pointer is set only after the component has
// been added, so calls made before that, or on a marker without a journal, are skipped.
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
    // Registration order fixes the build indices: First is 0 and Second is 1. The builders run
    // later, when a load completes, so the name is captured by value; it points to a string
    // literal, which outlives the loop.
    SceneTest() {
        for (const char* name : {"First", "Second"})
            engine().scenes().addToBuild(name, [this, name](Scene& s) {
                auto& root = s.createObject(std::string(name) + "Root");
                root.addComponent<Marker>().journal = &journal;
                auto& hidden = s.createObject(std::string(name) + "Hidden", &root.transform());
                // Made inactive before the marker is added, so this child does not wake and should
                // leave no line in the journal.
                hidden.setActive(false);
                hidden.addComponent<Marker>().journal = &journal;
            });
    }
    std::vector<std::string> journal;
};

TEST_F(SceneTest, SingleLoadCompletesAtFrameEndAndReplacesAllButPersistentObjects) {
    std::vector<std::string> loaded;
    // The listener writes to the shared journal too, which fixes the loaded event's place among
    // the component calls.
    engine().scenes().addLoadedListener([&](Scene& s, LoadSceneMode) {
        loaded.push_back(s.name());
        journal.push_back("loaded:" + s.name());
    });
    engine().scenes().loadScene(std::string("First"));
    EXPECT_EQ(engine().scenes().activeScene().name(), "Untitled") << "nothing happens before the frame ends";
    engine().frame(0.01);
    EXPECT_EQ(engine().scenes().activeScene().name(), "First");
    // The root wakes before listeners hear of the load, but its start waits for the next frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"FirstRoot:awake", "loaded:First"}));
    engine().frame(0.01);
    EXPECT_EQ(journal.back(), "FirstRoot:start");

    auto& keeper = engine().createObject("keeper");
    // Must come before the next load, which would otherwise destroy the keeper along with the rest
    // of First.
    engine().scenes().dontDestroyOnLoad(keeper);
    Ref<GameObject> keep = keeper;
    Ref<GameObject> firstRoot = engine().find("FirstRoot");
    journal.clear();
    // Loads Second by its build index. The journal was cleared just before, so it holds only what
    // this switch causes: the old root goes first, then the new one wakes.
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
    // The run below covers 60 frames of 1/60, a full second, so the half-second load is long over
    // and only the activation flag can hold it back.
    engine().scenes().simulatedLoadSeconds = 0.5;
    auto op = engine().scenes().loadSceneAsync(std::string("Second"));
    // Cleared before any frame runs, so the load cannot complete first.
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
    // A single frame is enough to finish once activation is allowed.
    op->allowSceneActivation = true;
    engine().frame(1.0 / 60);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_NE(engine().find("SecondRoot"), nullptr);
}

TEST_F(SceneTest, UnknownScenesAreRefusedClearly) {
    EXPECT_THROW(engine().scenes().loadScene(std::string("Nowhere")), std::invalid_argument);
    // Only indices 0 and 1 are registered. The refusal comes from the call itself, not from the
    // later frame.
    EXPECT_THROW(engine().scenes().loadScene(7), std::invalid_argument);
    EXPECT_EQ(engine().scenes().buildIndexOf("Second"), 1);
}

// Tag lookups come from lists kept by the scenes; after any mix of changes they must answer exactly what a
// walk over every active object of the loaded scenes, in load and creation order, answers.
TEST_F(SceneTest, TagLookupsAnswerAsAWalkOverEveryActiveObject) {
    // Retags its object as it is disabled: a change made from inside a deactivation.
    struct Retagger : Component {
        // Setting a tag here changes the tag lists while the engine is still in the middle of
        // switching objects off.
        void onDisable() override { gameObject().setTag("Enemy"); }
    };
    const char* tags[] = {"Player", "Enemy", "Untagged"};
    // The fixed seed makes a failing step repeatable with the same standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 rng(5);
    // Gives 0 to n - 1. With n = 0 the bound would wrap round, so callers must rule out an empty
    // list first.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    engine().scenes().addToBuild("Extra", [&](Scene& scene) {
        for (int i = 0; i < 4; ++i) scene.createObject("extra").setTag(tags[pick(3)]);
    });

    // Candidates for the next change. Inactive objects are included, since they too must be
    // retagged, moved or switched back on.
    auto live = [&] {
        std::vector<GameObject*> out;
        for (Scene* scene : engine().scenes().loadedScenes())
            for (const auto& o : scene->objects())
                if (!o->destroyed()) out.push_back(o.get());
        return out;
    };
    // The reference answer, worked out afresh from the scenes each time. It keeps scene and
    // creation order, because the results are compared as ordered lists.
    auto walk = [&](std::string_view tag) {
        std::vector<GameObject*> out;
        for (Scene* scene : engine().scenes().loadedScenes())
            for (const auto& o : scene->objects())
                if (o->activeInHierarchy() && !o->destroyed() && o->compareTag(tag)) out.push_back(o.get());
        return out;
    };

    // Frames run in about one step in ten, so several changes usually pile up between them and the
    // lookups must be right without waiting for a frame.
    for (int step = 0; step < 3000; ++step) {
        const auto objects = live();
        GameObject* some = objects.empty() ? nullptr : objects[pick(objects.size())];
        switch (pick(10)) {
        case 0:
        case 1: {
            // About half the new objects go under an existing one, so that a later change to a
            // parent also affects children.
            Transform* parent = some && pick(2) ? &some->transform() : nullptr;
            auto& o = engine().createObject("o", parent);
            o.setTag(tags[pick(3)]);
            if (pick(4) == 0) o.addComponent<Retagger>();
            break;
        }
        case 2:
            if (some) some->setActive(!some->activeSelf());
            break;
        case 3:
            if (some) some->setTag(tags[pick(3)]);
            break;
        case 4:
            if (some && pick(3) == 0) engine().destroy(*some);
            break;
        case 5:
            if (some && !objects.empty()) {
                GameObject* other = objects[pick(objects.size())];
                // Two times in three the object moves under another, otherwise it becomes a root.
                if (other != some) some->transform().setParent(pick(3) ? &other->transform() : nullptr);
            }
            break;
        case 6:
            if (some && pick(8) == 0) engine().scenes().dontDestroyOnLoad(*some);
            break;
        case 7:
            // An additive load is asked for in about 1 step in 100, and a loaded Extra is dropped
            // in at most 1 in 50, so copies come and go during the run.
            if (pick(10) == 0) engine().scenes().loadScene("Extra", LoadSceneMode::Additive);
            else if (Scene* extra = engine().scenes().findLoaded("Extra"); extra && pick(5) == 0)
                engine().scenes().unloadScene(*extra);
            break;
        case 8:
            // A single load clears nearly everything, so it is kept to about 1 step in 400 to let
            // objects build up in between.
            if (pick(40) == 0) engine().scenes().loadScene("First");
            break;
        default:
            engine().frame(0.01);
        }
        for (const char* tag : tags) {
            const auto expected = walk(tag);
            // Asserted rather than expected: after the first mismatch the later steps would only
            // repeat it.
            ASSERT_EQ(engine().findObjectsWithTag(tag), expected) << "step " << step << ", tag " << tag;
            ASSERT_EQ(engine().findWithTag(tag), expected.empty() ? nullptr : expected.front()) << "step " << step;
        }
    }
    EXPECT_EQ(engine().findWithTag("Nobody"), nullptr);
}

TEST_F(SceneTest, SameSeedSameRandomSequence) {
    // Both generators must be asked for the same kinds of values in the same order, as each draw
    // moves the sequence on.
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
    // An empty range gives its minimum, although the maximum is otherwise excluded.
    EXPECT_EQ(a.range(5, 5), 5);
}

} // namespace
