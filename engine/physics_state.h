#pragma once
// What the physics service keeps per collider, per touching pair and per event (shared by its source files).
#include "engine/physics.h"

#include <cmath>

namespace engine {

namespace physics_detail {
enum class PairKind : std::uint8_t { Trigger, Solid };
enum EventKind : int { TriggerExit, TriggerEnter, CollisionEnter, TriggerStay };
inline constexpr std::uint32_t kNoSlot = ~0U;

inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace physics_detail

// What the broad phase and the queries read of every candidate: one cache line, so that a query touches one
// line per collider it meets, and a sphere (the common shape) is tested and reported without its slot.
struct alignas(64) Physics::Hot {
    shapes::Aabb box;
    Vec3 center{0.0f};            // of the shape, while `sphere`
    float radius = 0.0f;          // of the shape, while `sphere`
    Collider* collider = nullptr; // null while the slot is free
    std::uint64_t seq : 62 = 0;   // creation order
    std::uint64_t trigger : 1 = 0;
    std::uint64_t sphere : 1 = 0;
    std::uint32_t stamp = 0;
    std::uint32_t layerMask = 0;  // layerBit(layer); 0 while the slot is free
};

struct Physics::Slot {
    Collider* collider = nullptr; // null while the slot is free
    std::uint64_t seq = 0;
    shapes::Shape shape;
    physics_detail::CellRange cells;
    Mat4 matrix{0.0f};
    std::uint64_t version = 0;                 // of the transform, when last synced
    std::uint32_t nextOnTransform = physics_detail::kNoSlot; // the next slot of the same transform
    std::uint32_t bigAt = 0;                   // index in big_ while big
    int layer = -1;
    bool trigger = false;
    bool dynamic = false;
    bool big = false;    // in big_ instead of the grid
    bool binned = false; // in the grid or big_
    bool stale = false;  // listed in stale_: rebuild before the next use
    bool moved = false;  // listed in moved_: pairs to be searched again
    std::uint32_t contacts = 0;
};

struct Physics::Pair {
    std::uint64_t seqA = 0, seqB = 0; // seqA < seqB
    std::uint32_t a = 0, b = 0;
    physics_detail::PairKind kind = physics_detail::PairKind::Trigger;
    bool dead = false; // one side left since the step that found it

    bool operator<(const Pair& o) const {
        if (seqA != o.seqA) return seqA < o.seqA;
        if (seqB != o.seqB) return seqB < o.seqB;
        return kind < o.kind;
    }
};

struct Physics::Event {
    int kind = physics_detail::TriggerEnter;
    Collider* a = nullptr;
    Collider* b = nullptr;
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    Vec3 velocityA{0.0f}, velocityB{0.0f};
    Vec3 point{0.0f};
    Vec3 normal{0, 1, 0}; // towards a
};

} // namespace engine
