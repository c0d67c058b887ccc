// The draw list, without GL: what the render model shows is drawn, what it hides is not, and every look
// the game's data asks for exists.
#include "content/game_content.h"
#include "content/level_data.h"
#include "engine/effects.h"
#include "engine/render_model.h"
#include "engine_fixture.h"
#include "render/meshes.h"
#include "render/scene_renderer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Builds small scenes by hand and checks the draw list made from them, with no window or GL
// context. The fixture's camera is in place before a test body starts; the test adds objects, and
// drawn() builds the list again and flattens it into mesh keys, one entry per instance, so a key's
// count is the number of objects drawn with that look. A change to the scene shows in the next
// drawn() without a frame in between. The last test needs no scene and holds the mesh builder
// against the game's data.
class SceneRendererTest : public testing_support::EngineTest {
protected:
    // The camera looks along +z from z = -10, so objects around the origin are in view and one at
    // z = -30 is twenty units behind it.
    SceneRendererTest() {
        auto& cam = engine().createObject("Camera");
        cam.transform().setPosition({0, 2, -10});
        cam.addComponent<engine::Camera>();
    }

    engine::MeshRenderer& look(const std::string& name, const std::string& mesh, engine::Vec3 at,
                               engine::Transform* parent = nullptr) {
        auto& o = engine().createObject(name, parent);
        o.transform().setPosition(at);
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.mesh = mesh;
        return r;
    }

    // The looks drawn this frame, by mesh key ("Lion|"), with their instance counts.
    std::multiset<std::string> drawn() {
        std::multiset<std::string> keys;
        for (const render::Batch* b : renderer.build(1280, 720).batches)
            for (std::size_t i = 0; i < b->instances.size(); ++i) keys.insert(renderer.meshKey(b->mesh));
        return keys;
    }

    // Initialised before the constructor's body creates the camera, so the renderer has to find
    // the camera when it builds a list, not when it is made.
    render::SceneRenderer renderer{engine()};
};

TEST_F(SceneRendererTest, DrawsWhatIsActiveAndSeenAndNothingTheModelHides) {
    look("lion", "Lion", {0, 0, 0});
    auto& root = engine().createObject("Level2");
    look("elephant", "Elephant", {2, 0, 0}, &root.transform());
    root.setActive(false);
    auto& behind = look("behind", "Yak", {0, 0, -30}); // behind the camera
    engine().frame(1.0 / 60);

    auto keys = drawn();
    // This also shows that the list is not empty; with an empty one the two zero counts below
    // would pass without proving anything.
    EXPECT_EQ(keys.count("Lion|"), 1u);
    EXPECT_EQ(keys.count("Elephant|"), 0u) << "an inactive level root is drawn";
    EXPECT_EQ(keys.count("Yak|"), 0u) << "what the camera cannot see is drawn";

    root.setActive(true);
    behind.setEnabled(false);
    keys = drawn();
    EXPECT_EQ(keys.count("Elephant|"), 1u);
    // Moved into view only after being disabled, so the disabled flag is the one reason left for
    // the yak to be missing.
    behind.transform().setPosition({0, 0, 5});
    EXPECT_EQ(drawn().count("Yak|"), 0u) << "a disabled renderer is drawn";
}

TEST_F(SceneRendererTest, OneBatchPerLookWhateverTheNumberOfObjects) {
    // A grid of five columns and four rows in front of the camera: i = 7 stands at x = 0, z = 1.
    for (int i = 0; i < 20; ++i) look("wolf", "Wolf", {float(i % 5) - 2, 0, float(i / 5)});
    auto& coat = look("cat", "BigCat", {0, 0, 3});
    // The material's name becomes the part of the key after the bar, so the same mesh with another
    // coat is another look.
    coat.setSharedMaterial(std::make_shared<engine::Material>("Coat2"));
    const auto& list = renderer.build(1280, 720);
    std::size_t wolves = 0, batches = 0;
    for (const render::Batch* b : list.batches) {
        if (renderer.meshKey(b->mesh) == "Wolf|") {
            ++batches;
            wolves += b->instances.size();
        }
    }
    EXPECT_EQ(batches, 1u);
    EXPECT_EQ(wolves, 20u);
    EXPECT_EQ(drawn().count("BigCat|Coat2"), 1u);
}

TEST_F(SceneRendererTest, ALookFillsTheBoundsItsRendererDeclares) {
    auto& r = look("tower", "tower", {0, 0, 0});
    // A centre and half sizes: y runs from 4 - 4 = 0 to 4 + 4 = 8, and x is 2 * 1.5 = 3 wide.
    r.localBounds = engine::Bounds{{0, 4, 0}, {1.5f, 4, 1.5f}};
    for (const render::Batch* b : renderer.build(1280, 720).batches) {
        if (renderer.meshKey(b->mesh) != "tower|") continue;
        const render::MeshData& m = renderer.mesh(b->mesh);
        const engine::Mat4& model = b->instances.front().model;
        const engine::Vec3 lo = engine::Vec3(model * glm::vec4(m.min, 1)), hi = engine::Vec3(model * glm::vec4(m.max, 1));
        EXPECT_NEAR(lo.y, 0.0f, 1e-4f);
        EXPECT_NEAR(hi.y, 8.0f, 1e-4f);
        EXPECT_NEAR(hi.x - lo.x, 3.0f, 1e-4f);
        return;
    }
    FAIL() << "the tower is not drawn";
}

TEST_F(SceneRendererTest, EffectsShowWhilePlayingAndFadeWithTheirAlpha) {
    auto& fire = engine().createObject("FireEffect");
    fire.transform().setPosition({0, 0, 2});
    auto& p = fire.addComponent<engine::ParticleSystem>();
    p.loop = true;
    engine().frame(1.0 / 60);
    EXPECT_EQ(drawn().count("#effect:fire|"), 0u) << "a stopped effect is drawn";
    p.play();
    EXPECT_EQ(drawn().count("#effect:fire|"), 1u);

    auto& venom = engine().createObject("VenomEffect");
    auto& glow = venom.addComponent<engine::MeshParticleEffect>();
    // The effect is bound to another object's renderer, yet its own alpha alone decides below
    // whether it is drawn.
    glow.bindMesh(&look("prey", "Gazelle", {0, 0, 3}));
    glow.setAlpha(0.0f);
    EXPECT_EQ(drawn().count("#effect:venom|"), 0u) << "an effect faded out is drawn";
    glow.setAlpha(1.0f);
    EXPECT_EQ(drawn().count("#effect:venom|"), 1u);
}

TEST_F(SceneRendererTest, ImagesInTheWorldAreBarsAndCanvasesAreLeftToTheUi) {
    auto& enemy = engine().createObject("enemy");
    enemy.transform().setPosition({0, 2, 4});
    auto& bar = engine().createObject("HealthBar", &enemy.transform()).addComponent<engine::Image>();
    bar.setFillAmount(0.5f);
    auto& hud = engine().createObject("HUD");
    hud.addComponent<engine::Canvas>();
    engine().createObject("Score", &hud.transform()).addComponent<engine::Image>();
    auto& marker = engine().createObject("ButtonSetTarget", &enemy.transform());
    marker.addComponent<engine::Image>();
    // No canvas stands above this image either; the button is what keeps it from being counted as
    // a bar.
    marker.addComponent<engine::Button>();
    EXPECT_EQ(drawn().count("#bar|"), 2u) << "a world bar is its backing and its fill";
    bar.setFillAmount(0.0f);
    EXPECT_EQ(drawn().count("#bar|"), 1u);
}

TEST(Meshes, EveryLookTheGameDataAsksForHasItsOwnShape) {
    const auto data = content::loadGameData(content::dataDirectory());
    std::set<std::string> meshes = {"BigCat", "crate", "tower", "pond", "shade", "carcass", "arrow", "FireBall"};
    for (const auto& level : data.levels)
        for (const auto& e : level.enemies) {
            meshes.insert(e.kind);
            if (!e.deathReplacement.empty()) meshes.insert(e.deathReplacement);
        }
    for (const auto& a : data.freeWorld.animals) meshes.insert(a.kind);
    for (const auto& name : meshes) EXPECT_TRUE(render::knownMesh(name)) << name << " would be drawn as a plain box";

    // Each coat of the roster is a look of its own.
    std::set<std::vector<float>> coats;
    // Colours are flattened to three floats per vertex and kept in a set, so two coats coloured
    // alike would collapse into one entry and leave the set smaller than the roster.
    for (std::size_t i = 0; i < data.roster.size(); ++i) {
        const auto m = render::buildMesh("BigCat", "Coat" + std::to_string(i));
        std::vector<float> colours;
        for (const auto& v : m.vertices) colours.insert(colours.end(), v.color, v.color + 3);
        coats.insert(colours);
    }
    EXPECT_EQ(coats.size(), data.roster.size());
}

} // namespace
