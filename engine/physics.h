#pragma once
// Colliders, rigidbodies and the Physics service.
//
// Colliders are components; they join the physics while they are enabled on an active object. Each fixed
// step the service moves dynamic bodies (gravity, velocity, the ground plane y = 0), finds overlapping pairs
// through a uniform grid, and sends onTriggerEnter/Stay/Exit for pairs with a trigger and onCollisionEnter
// for solid pairs with a dynamic body, to the live components of both colliders' objects (and of their
// bodies' objects, where a collider hangs below its body). Events are gathered first and sent afterwards,
// exits then enters then stays, each by the creation order of the two colliders, so a callback that disables
// or destroys things never disturbs the step. A collider that is disabled, deactivated or destroyed while
// touching sends its exits at once (or, during sending, right after the step's events).
//
// Queries see every collider where it stands now: each query, like each step, first re-syncs the colliders
// whose transforms changed since the last sync (their own move, a parent's, a layer change), and only those.
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/physics_grid.h"
#include "engine/physics_shapes.h"
#include "engine/bounds.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

class Physics;
class Rigidbody;

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr std::uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

enum class QueryTriggers : std::uint8_t { Include, Ignore };

class Collider : public Component {
public:
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger);
    // The layer of the collider's object (0-31).
    int layer() const;
    // World-space bounds as the collider stands now.
    Bounds bounds() const;
    // The nearest enabled Rigidbody on this object or above it, or nullptr. Looked up when the collider or a
    // body is enabled: a collider reparented under another body keeps its old one until then.
    Rigidbody* attachedRigidbody() const { return body_; }
    // The collider's shape in world space, from its object's transform as it stands now.
    virtual shapes::Shape worldShape() const = 0;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    Collider() = default;
    // A size or offset changed: the physics rebuilds the shape at its next sync.
    void changed();

private:
    friend class Physics;
    Physics* physics_ = nullptr; // set while registered
    std::int32_t slot_ = -1;
    Rigidbody* body_ = nullptr;
    std::uint32_t bodyAt_ = 0;   // index in body_->colliders_
    bool trigger_ = false;
};

class SphereCollider final : public Collider {
public:
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c);
    float radius() const { return radius_; }
    void setRadius(float r);
    // The radius scales with the largest axis of the world scale.
    shapes::Shape worldShape() const override;

private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
};

class BoxCollider final : public Collider {
public:
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c);
    const Vec3& size() const { return size_; }
    void setSize(const Vec3& s);
    // Oriented by the object's world rotation, scaled per axis.
    shapes::Shape worldShape() const override;

private:
    Vec3 center_{0.0f};
    Vec3 size_{1.0f};
};

class CapsuleCollider final : public Collider {
public:
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c);
    float radius() const { return radius_; }
    void setRadius(float r);
    // Full length, caps included; a height under twice the radius makes a sphere.
    float height() const { return height_; }
    void setHeight(float h);
    // Local axis of the capsule: 0 x, 1 y, 2 z (others are taken as y).
    int direction() const { return direction_; }
    void setDirection(int axis);
    shapes::Shape worldShape() const override;

private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

enum class RigidbodyInterpolation : std::uint8_t { None, Interpolate, Extrapolate };

// A body: dynamic (moved by gravity and velocity each fixed step) or kinematic (moved by game code).
// Colliders on its object and below it belong to it.
class Rigidbody final : public Component {
public:
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool kinematic);
    bool isDynamic() const { return !kinematic_ && isActiveAndEnabled(); }

    Vec3 velocity{0.0f};
    float mass = 1.0f;
    bool useGravity = true;
    float drag = 0.0f;          // kept as data
    float angularDrag = 0.05f;  // kept as data
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None; // kept as data; no presentation here

    // Attached colliders, in no particular order.
    const std::vector<Collider*>& colliders() const { return colliders_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Physics;
    Physics* physics_ = nullptr;
    bool kinematic_ = false;
    std::vector<Collider*> colliders_; // attached, kept by the physics
};

struct Collision {
    Collider* collider = nullptr;     // the other collider
    GameObject* gameObject = nullptr; // its object
    Rigidbody* rigidbody = nullptr;   // its body, if any
    Vec3 relativeVelocity{0.0f};      // this body's velocity minus the other's, at the moment of contact
    Vec3 point{0.0f};                 // a point of the contact
    Vec3 normal{0, 1, 0};             // from the other collider towards this one
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0, 1, 0};
    float distance = 0.0f;
};

class Physics final : public System {
public:
    explicit Physics(Engine& engine);
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Colliders within `radius` of `center` on layers of `mask`, in creation order. Uses the current engine.
    static std::vector<Collider*> overlapSphere(const Vec3& center, float radius, std::uint32_t mask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Include);
    // Nearest collider on layers of `mask` hit by the ray within `maxDistance`. Uses the current engine.
    static std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                             float maxDistance = std::numeric_limits<float>::infinity(),
                                             std::uint32_t mask = kAllLayers,
                                             QueryTriggers triggers = QueryTriggers::Include);

    // As overlapSphere, on this engine, into `out` (cleared first, its storage reused); returns the count.
    std::size_t overlap(const Vec3& center, float radius, std::vector<Collider*>& out, std::uint32_t mask = kAllLayers,
                        QueryTriggers triggers = QueryTriggers::Include);
    // As raycast, on this engine.
    std::optional<RaycastHit> cast(const Vec3& origin, const Vec3& direction,
                                   float maxDistance = std::numeric_limits<float>::infinity(),
                                   std::uint32_t mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Include);

    // Whether colliders on layers a and b meet (pairs only; queries use masks). Out-of-range layers are ignored.
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool getIgnoreLayerCollision(int a, int b) const;

    Vec3 gravity() const { return gravity_; }
    void setGravity(const Vec3& g) { gravity_ = g; }
    // Dynamic bodies rest on the plane y = 0 while it is on (the default).
    bool groundPlane() const { return ground_; }
    void setGroundPlane(bool on) { ground_ = on; }

    // Brings every collider's shape and cell in line with its transform now. Queries and steps do it
    // themselves; it costs what changed since the last sync.
    void syncTransforms();
    std::size_t colliderCount() const { return live_; }
    // Colliders re-synced (shape or layer read again) since the start: one that did not change costs none.
    std::uint64_t resyncCount() const { return resyncs_; }
    float cellSize() const { return grid_.cellSize(); }

    void fixedStep() override;
    void shutdown() override;

private:
    friend class Collider;
    friend class Rigidbody;
    struct Hot;
    struct Slot;
    struct Pair;
    struct Event;

    void add(Collider& c);
    void remove(Collider& c);
    void markChanged(const Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void markChanged(const Rigidbody& b);
    Rigidbody* findBody(const Collider& c) const;
    void attach(Collider& c, Rigidbody* body);

    void watch(Collider& c, std::uint32_t id);
    void unwatch(Collider& c, std::uint32_t id);
    void sync(std::uint32_t id);
    void bin(std::uint32_t id);
    void unbin(std::uint32_t id);
    void maybeRegrid();
    void markStale(std::uint32_t id);
    void compactBodies();
    template <class F>
    void forEachContactOf(std::uint32_t id, F&& f);

    void integrate(float dt);
    void findPairs();
    void resolve(const Pair& p, const shapes::Contact& k);
    void diff();
    Event eventFor(int kind, const Pair& p) const;
    void dispatch();
    void send(const Event& e);
    void sendTo(Collider& to, Rigidbody* body, Collider& other, int kind, const Collision* collision);

    bool collides(int a, int b) const { return (matrix_[static_cast<std::size_t>(a)] >> b) & 1u; }
    // A fresh mark for "visited in this search"; on wrap-around every old mark is cleared first.
    std::uint32_t nextStamp();
    template <class F>
    void forEachCandidate(const shapes::Aabb& b, F&& f);

    Engine& engine_;
    std::vector<Slot> slots_;
    std::vector<Hot> hot_;             // by slot
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> big_;   // slots too large to bin
    std::vector<std::uint32_t> moved_; // slots whose shape changed since the last pair search
    std::vector<std::uint32_t> stale_; // slots to rebuild before their next use
    std::vector<std::uint32_t> changes_, draining_; // keys of watched transforms that changed (see Transform)
    struct BodyEntry {
        std::uint64_t seq;
        Rigidbody* body; // null once removed, until the next compaction
    };
    std::vector<BodyEntry> bodies_;    // by creation order
    bool bodyHoles_ = false;
    physics_detail::Grid grid_;
    std::vector<Pair> contacts_;       // pairs touching after the last step, by creation order
    std::vector<std::uint32_t> byLater_; // indices into contacts_ by the later collider (built when needed)
    bool byLaterBuilt_ = false;
    std::vector<Pair> next_;
    std::vector<Pair> fresh_;
    std::vector<Event> exits_, enters_, stays_, late_;
    std::vector<float> scratch_;
    std::vector<std::pair<std::uint64_t, Collider*>> found_; // a query's hits with their creation order
    std::array<std::uint32_t, 32> matrix_;
    shapes::Aabb binned_{};            // covers every binned collider (grows; rebuilt with the grid)
    bool anyBinned_ = false;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};
    bool ground_ = true;
    bool dispatching_ = false;
    bool shutDown_ = false;
    std::size_t live_ = 0;
    std::size_t sizedFor_ = 0;         // collider count the cell size was chosen for
    std::uint32_t stamp_ = 0;
    std::uint64_t resyncs_ = 0;
};

} // namespace engine
