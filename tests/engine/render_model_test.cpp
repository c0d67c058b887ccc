/*
 * Checks what cameras and renderers work out from their state: which boxes are in view, how large
 * a renderer's world box is, when a material is shared or copied, and how cameras are ordered and
 * limited. Each test builds its own objects through the fixture, changes one setting at a time and
 * reads the answer straight back. No frame is run between a change and its check, so these answers
 * have to follow the current transforms, flags and sizes at once.
 */
#include "engine/effects.h"
#include "engine/render_model.h"

#include "engine_fixture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

class RenderModelTest : public testing_support::EngineTest {
protected:
    // A camera at the origin looking down +z with a square 60-degree view out to 100 units.
    Camera& makeCamera(const std::string& name = "camera") {
        // The component is held by reference and keeps its place on the engine's object, so tests
        // can go on changing it after this returns.
        auto& c = engine().createObject(name).addComponent<Camera>();
        c.setFieldOfView(60.0f);
        c.setAspect(1.0f);
        c.setClipPlanes(0.3f, 100.0f);
        return c;
    }
    // No mesh or size is given, so the tests lean on the default box, one unit wide with
    // half-extents of 0.5.
    MeshRenderer& makeBox(const Vec3& at, const std::string& name = "box") {
        auto& o = engine().createObject(name);
        o.transform().setPosition(at);
        return o.addComponent<MeshRenderer>();
    }
};

// The small tolerance absorbs rounding from the sines and cosines of turned boxes; the label tells
// which of several checks in a test failed.
void expectVec(const Vec3& got, const Vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST_F(RenderModelTest, ARendererIsVisibleOnlyInsideTheViewOfAnEnabledCamera) {
    Camera& camera = makeCamera();
    // Unit boxes; at 10 units ahead the view's half-width is 10 * tan(30) = 5.77.
    struct Case {
        const char* what;
        Vec3 at;
        bool visible;
    };
    // Each box reaches 0.5 around its centre. At x = 8 it starts at 7.5, outside even the 6.06
    // half-width at its back face; at 6.1 the centre is outside but the edge at 5.6 is inside
    // 5.77. At z = 101 the front is at 100.5, past the far plane, and at z = -0.3 the back is at
    // 0.2, short of the near plane at 0.3.
    const std::vector<Case> cases = {
        {"ahead", {0, 0, 10}, true},
        {"behind", {0, 0, -10}, false},
        {"right of the view", {8, 0, 10}, false},
        {"above the view", {0, 8, 10}, false},
        {"straddling the right edge", {6.1f, 0, 10}, true},
        {"beyond the far plane", {0, 0, 101}, false},
        {"nearer than the near plane", {0, 0, -0.3f}, false},
        {"across the near plane", {0, 0, 0.5f}, true},
    };
    std::vector<MeshRenderer*> boxes;
    // Boxes are stored in the order of the cases, so index 0 is the one ahead and index 1 the one
    // behind in the checks below.
    for (const auto& c : cases) boxes.push_back(&makeBox(c.at, c.what));
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(boxes[i]->isVisible(), cases[i].visible) << cases[i].what;

    // Turned around, the camera sees what was behind it and not what was ahead.
    camera.transform().setEulerAngles({0, 180, 0});
    EXPECT_TRUE(boxes[1]->isVisible());
    EXPECT_FALSE(boxes[0]->isVisible());
    camera.transform().setEulerAngles({0, 0, 0});

    camera.setEnabled(false);
    EXPECT_FALSE(boxes[0]->isVisible()) << "a disabled camera sees nothing";
    // Enabled again first, so that the inactive object is the only thing left that can hide the
    // box.
    camera.setEnabled(true);
    camera.gameObject().setActive(false);
    EXPECT_FALSE(boxes[0]->isVisible()) << "nor does one on an inactive object";

    // Any enabled camera will do.
    auto& second = makeCamera("second");
    // The first camera is still on an inactive object, so only this one can see. From z = -20 the
    // box at z = -10 lies 10 units ahead.
    second.transform().setPosition({0, 0, -20});
    EXPECT_TRUE(boxes[1]->isVisible());
    boxes[1]->setEnabled(false);
    EXPECT_FALSE(boxes[1]->isVisible()) << "a disabled renderer is never visible";
}

TEST_F(RenderModelTest, WiderViewAndAspectWidenWhatIsSeen) {
    Camera& camera = makeCamera();
    auto& side = makeBox({8, 0, 10});
    EXPECT_FALSE(side.isVisible());
    camera.setAspect(2.0f); // half-width 11.5 at 10 units
    EXPECT_TRUE(side.isVisible());
    // The aspect is still 2 here, yet the half-height at 10 units stays 5.77 and the box starts at
    // 7.5.
    auto& high = makeBox({0, 8, 10});
    EXPECT_FALSE(high.isVisible()) << "aspect widens, it does not heighten";
    // Half of 90 degrees has a tangent of 1, so the half-height at 10 units becomes 10 and takes
    // in the box from 7.5 to 8.5.
    camera.setFieldOfView(90.0f);
    EXPECT_TRUE(high.isVisible());
}

TEST_F(RenderModelTest, WorldBoundsFollowTheTransformAndTheRootBone) {
    auto& box = makeBox({1, 2, 3});
    // Scaling gives half-extents of 1. Turned 45 degrees about y, the x and z reach is cos 45 +
    // sin 45 = 1.414, while y keeps its 1.
    box.transform().setLocalScale({2, 2, 2});
    box.transform().setEulerAngles({0, 45, 0});
    const Bounds b = box.bounds();
    expectVec(b.center, {1, 2, 3}, "centre");
    expectVec(b.extents, {std::sqrt(2.0f), 1.0f, std::sqrt(2.0f)}, "a turned cube's box is wider");
    auto& plank = makeBox({0, 0, 0}, "plank");
    // Half-extents of 1, 0.5 and 0.5 before the turn; a quarter turn about y swaps x and z.
    plank.transform().setLocalScale({2, 1, 1});
    plank.transform().setEulerAngles({0, 90, 0});
    expectVec(plank.bounds().extents, {0.5f, 0.5f, 1.0f}, "a long side turned to z");

    auto& body = engine().createObject("tiger");
    auto& skin = body.addComponent<SkinnedMeshRenderer>();
    skin.localBounds = Bounds{{0, 1, 0}, {0.5f, 1, 2}};
    // The body stays at the origin, so the bone's local position is also its world position, and
    // the local centre (0, 1, 0) lands on (0, 1, 5).
    auto& hips = engine().createObject("hips", &body.transform());
    hips.transform().setLocalPosition({0, 0, 5});
    skin.rootBone = hips.transform();
    expectVec(skin.bounds().center, {0, 1, 5}, "skinned bounds sit on the root bone");
    expectVec(skin.bounds().extents, {0.5f, 1, 2}, "skinned extents");
}

TEST_F(RenderModelTest, LineBoundsCoverItsPointsAndWidth) {
    auto& o = engine().createObject("aim");
    o.transform().setPosition({10, 0, 0});
    auto& line = o.addComponent<LineRenderer>();
    line.setWidth(0.5f);
    // The points span 0, 2 and 4 units, giving half-extents of 0, 1 and 2; half the width, 0.25,
    // is added on each axis. The object's own x of 10 must not count yet.
    line.setPositions({{0, 0, 0}, {0, 2, 4}});
    expectVec(line.bounds().center, {0, 1, 2}, "world points");
    expectVec(line.bounds().extents, {0.25f, 1.25f, 2.25f}, "half the width around the points");
    line.useWorldSpace = false;
    expectVec(line.bounds().center, {10, 1, 2}, "local points move with the object");
    // Growing the line adds a point at zero. Valid indices are now 0 to 2, so 3 is the first that
    // must throw, for reading as well as writing.
    line.setPositionCount(3);
    EXPECT_EQ(line.getPosition(2), Vec3(0.0f));
    EXPECT_THROW(line.setPosition(3, Vec3(1.0f)), std::out_of_range);
    EXPECT_THROW(line.getPosition(3), std::out_of_range);
}

TEST_F(RenderModelTest, SharedMaterialsChangeTogetherUntilARendererTakesItsOwn) {
    auto fur = std::make_shared<Material>("Fur");
    fur->setColor({1, 0.5f, 0, 1});
    auto& a = makeBox({0, 0, 0}, "a");
    auto& b = makeBox({0, 0, 0}, "b");
    a.setSharedMaterial(fur);
    b.setSharedMaterial(fur);
    // Set after both renderers received the material, so b shows the new offset only if it holds
    // the same object and not a copy.
    fur->setTextureOffset(Material::kMainTexture, {0.5f, 0});
    EXPECT_EQ(b.sharedMaterial()->mainTextureOffset(), Vec2(0.5f, 0));

    // Asking for the renderer's own material is what makes the copy; from here on changes through
    // it must reach neither fur nor b.
    Material& own = a.material();
    own.setColor({0, 0, 1, 1});
    EXPECT_EQ(&a.material(), &own) << "the copy is made once";
    EXPECT_EQ(own.name(), "Fur (Instance)");
    EXPECT_EQ(own.mainTextureOffset(), Vec2(0.5f, 0)) << "the copy starts from the shared values";
    EXPECT_EQ(fur->color(), (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(b.sharedMaterial(), fur);

    a.setSharedMaterial(fur); // a new shared material replaces the copy, and a new copy follows it
    EXPECT_NE(&a.material(), &own);
    EXPECT_EQ(a.material().color(), (Color{1, 0.5f, 0, 1}));

    EXPECT_FALSE(fur->hasProperty("_EmissionColor"));
    EXPECT_EQ(fur->getColor("_EmissionColor"), Color{}) << "a colour never set reads white";
    EXPECT_EQ(fur->getFloat("_Glossiness"), 0.0f);
}

TEST_F(RenderModelTest, CamerasAreListedByDepthAndKeepTheirViewVolumeSane) {
    // Created before the main camera but with a greater depth, so creation order alone would give
    // the wrong list. The disabled camera is left out altogether.
    auto& far = makeCamera("far");
    far.depth = 2;
    auto& mainCam = makeCamera("main");
    mainCam.depth = -1;
    mainCam.gameObject().setTag("MainCamera");
    auto& off = makeCamera("off");
    off.setEnabled(false);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&mainCam, &far}));
    EXPECT_EQ(Camera::main(), &mainCam);
    // No other camera carries the tag, so there is nothing to fall back on and the answer is null.
    mainCam.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);

    far.setFieldOfView(0.0f);
    EXPECT_EQ(far.fieldOfView(), 1.0f);
    // Both distances are negative and in the wrong order. Only the relation is checked: near above
    // zero and far beyond near.
    far.setClipPlanes(-5.0f, -10.0f);
    EXPECT_GT(far.nearClipPlane(), 0.0f);
    EXPECT_GT(far.farClipPlane(), far.nearClipPlane());
    // The value kept is the 1.0 that makeCamera set.
    far.setAspect(0.0f);
    EXPECT_EQ(far.aspect(), 1.0f) << "a zero aspect is ignored";
    far.depthTextureMode = DepthTextureMode::Depth | DepthTextureMode::MotionVectors;
    EXPECT_TRUE(hasFlag(far.depthTextureMode, DepthTextureMode::MotionVectors));
    EXPECT_FALSE(hasFlag(far.depthTextureMode, DepthTextureMode::DepthNormals));
}

} // namespace
