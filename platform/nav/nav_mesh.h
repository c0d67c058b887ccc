#pragma once
// Walkable ground for navigation agents: flat convex regions, each of a named area, joined into a graph
// where they meet. A route is planned with A* over that graph and then pulled tight through the portals
// between regions (funnel), so its corners are the turning points a walker would take.
//
// Regions are meant to tile the ground, meeting along shared edges (the portal is the shared part).
// Regions that overlap join through the widest chord of their overlap across the way from one to the other.
// Regions whose heights differ by more than kMaxClimb do not join (a bridge over a road).
#include "engine/component.h"
#include "engine/math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace platform::nav {

using AreaMask = std::uint32_t;
inline constexpr AreaMask kAllAreas = 0xFFFFFFFFu;
// Route ends farther than this from the walkable ground are not on it.
inline constexpr float kEndpointSnap = 2.0f;
// Largest height step between two regions that still lets a walker pass.
inline constexpr float kMaxClimb = 0.5f;

// A point found on the walkable ground.
struct NavHit {
    engine::Vec3 position{0.0f};
    float distance = 0.0f; // from the point asked about
    int area = 0;
};

enum class PathStatus { Invalid, Partial, Complete };

// A route as corner points from start to end. Partial: the destination cannot be reached, and the route
// ends at the reachable point nearest to it.
struct NavPath {
    PathStatus status = PathStatus::Invalid;
    std::vector<engine::Vec3> corners;

    // Sum of the corner-to-corner distances.
    float length() const;
    void clear() {
        status = PathStatus::Invalid;
        corners.clear();
    }
};

using RegionId = std::uint32_t; // 0 is none

class NavMesh {
public:
    explicit NavMesh(engine::Engine& engine);

    // Index of area `name`, defined on first use; "Walkable" is always area 0. Throws std::length_error past
    // 32 areas.
    int defineArea(std::string_view name);
    // Index of area `name`, or -1 when no region ever used it.
    int areaIndex(std::string_view name) const;
    // The mask bit of area `name`; 0 for an unknown name, which then matches nothing.
    AreaMask areaMask(std::string_view name) const;

    // Adds a flat region: `outline` is its boundary as (x, z) points, convex, either winding, at height
    // `height`. Throws std::invalid_argument for fewer than three distinct corners, a non-convex outline,
    // non-finite numbers or an empty area name.
    RegionId addRegion(std::vector<engine::Vec2> outline, float height, std::string_view area = "Walkable");
    // The rectangle between corners `min` and `max` (x, z).
    RegionId addBox(engine::Vec2 min, engine::Vec2 max, float height, std::string_view area = "Walkable");
    // Unknown ids are ignored.
    void removeRegion(RegionId id);
    std::size_t regionCount() const { return regions_.size(); }

    // The nearest point of the ground of an area in `mask` within `maxDistance` of `point`, if any.
    std::optional<NavHit> samplePosition(const engine::Vec3& point, float maxDistance, AreaMask mask) const;
    // A route over areas of `mask` from `from` to `to`. Each end is first put on the nearest ground within
    // kEndpointSnap; a start off the ground gives an Invalid path, a destination off the ground or beyond
    // reach a Partial one.
    NavPath calculatePath(const engine::Vec3& from, const engine::Vec3& to, AreaMask mask) const;

private:
    struct Link {
        std::size_t to;     // index into regions_
        engine::Vec2 a, b;  // the portal; a == b where regions overlap
    };
    struct Region {
        RegionId id;
        int area;
        float height;
        std::vector<engine::Vec2> points; // counter-clockwise, no collinear corners
        engine::Vec2 min, max, centre;
        std::vector<Link> links;
    };
    struct Nearest {
        std::size_t region;
        engine::Vec3 point;
        float distance;
    };

    std::optional<Nearest> nearest(const engine::Vec3& p, float maxDistance, AreaMask mask,
                                   const std::vector<char>* only = nullptr) const;
    void relink() const;
    std::vector<std::size_t> corridor(std::size_t from, std::size_t to, engine::Vec2 start, engine::Vec2 goal,
                                      AreaMask mask) const;

    std::vector<std::string> areas_;
    mutable std::vector<Region> regions_;
    mutable bool dirty_ = false;
    RegionId nextId_ = 1;
};

// A region of walkable ground placed in a scene: it joins the ground while enabled on an active object,
// baked where its object stands at that moment; moving the object later moves the ground only on rebake().
class NavRegion : public engine::Component {
public:
    // Boundary in the object's local x/z, convex; without one the region is a rectangle of size() centred
    // on the object. Each setter bakes the region again when it is live.
    void setOutline(std::vector<engine::Vec2> outline);
    void setSize(engine::Vec2 size);
    void setArea(std::string area);
    const std::vector<engine::Vec2>& outline() const { return outline_; }
    engine::Vec2 size() const { return size_; }
    const std::string& area() const { return area_; }

    // Takes the region out and puts it back where its object stands now.
    void rebake();
    RegionId region() const { return id_; }

    // A bad outline is logged as an error naming the object; the region then stays out of the ground.
    void onEnable() override;
    void onDisable() override;

private:
    void bake();
    void unbake();

    std::vector<engine::Vec2> outline_;
    engine::Vec2 size_{1.0f, 1.0f};
    std::string area_ = "Walkable";
    RegionId id_ = 0;
};

} // namespace platform::nav
