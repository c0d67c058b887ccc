#pragma once
// The looks of the world, built in code: there are no asset files, so every mesh name the scenes use
// (an animal kind, a prop, a scenery piece) is a few low-poly parts with their own colours. A material
// name picks a coat ("Coat3" is the fourth animal of the roster) or a state ("TowerWhole", a hit tower).
//
// Meshes are flat shaded, one colour per vertex, in their own units; the renderer stretches a mesh's box
// over the bounds its renderer declares, so what is drawn is what the render model says is there.
#include "engine/math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace render {

struct Rgb {
    float r = 1, g = 1, b = 1;
};

struct Vertex {
    float position[3];
    float normal[3];
    float color[3];
};

struct MeshData {
    std::vector<Vertex> vertices; // triangles, three vertices each
    engine::Vec3 min{0.0f};
    engine::Vec3 max{0.0f};
    bool empty() const { return vertices.empty(); }
};

// Adds flat-shaded parts to a mesh.
class MeshBuilder {
public:
    // A box of half sizes `half` at `center`, turned by `rotation`.
    void box(const engine::Vec3& center, const engine::Vec3& half, Rgb color, const engine::Quat& rotation = {1, 0, 0, 0});
    // A cylinder (or a cone when the radii differ) along `axis` from `from`, `sides` faces around.
    void cylinder(const engine::Vec3& from, const engine::Vec3& to, float radiusFrom, float radiusTo, Rgb color,
                  int sides = 8);
    // A low-poly ellipsoid.
    void sphere(const engine::Vec3& center, const engine::Vec3& radii, Rgb color, int rings = 5, int sides = 8);
    void triangle(const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& c, Rgb color);
    void quad(const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& c, const engine::Vec3& d, Rgb color);
    // Closes the mesh: its box, computed from the vertices.
    MeshData finish();

private:
    MeshData mesh_;
};

// The look of `meshName` in material `materialName`. An empty or unknown name is a plain box (the renderer's
// bounds, as the render model defines it), so nothing that has a renderer is ever left out of the picture.
MeshData buildMesh(std::string_view meshName, std::string_view materialName);
// Whether `meshName` has a look of its own (tests; unknown names fall back to the box).
bool knownMesh(std::string_view meshName);

// The fixed shapes the renderer uses itself: the ground, a blob shadow, an effect's parts, a coin.
MeshData groundMesh(Rgb color);
MeshData blobShadowMesh();
MeshData coinMesh();
// A flame, a snowflake cluster, a venom drop, a funnel: an effect as a few simple shapes.
MeshData effectMesh(std::string_view kind);

} // namespace render
