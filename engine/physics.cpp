// The physics step: registration, sync and broad phase, pair search, the contact diff and sending.
//
// Every registered collider owns a slot: its world shape, bounds, grid cells and the transform version they
// were built from. Each collider's transform is watched: it lists itself when its world pose (or its object's
// layer) changes, and a sync, at each step and each query, rebuilds (and re-bins) only the listed and the
// stale slots, so a static collider costs nothing after it was first built. Pair search then tests only
// the colliders that moved or changed; pairs of two unmoved colliders keep last step's answer. The touching
// pairs are kept sorted by the creation order of both colliders, which makes the enter/stay/exit diff a merge
// and the event order deterministic.
//
// Nothing is freed during a step (destroys happen at the end of the frame), so events may hold plain
// pointers until they are sent. A collider that leaves while touching others sends their exits at once; one
// that leaves while events are being sent has its exits queued behind them.
#include "engine/physics_state.h"

#include "engine/game_object.h"
#include "engine/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace engine {

using namespace physics_detail;

Physics::Physics(Engine& engine) : engine_(engine) {
    static_assert(sizeof(Hot) == 64, "a candidate's record is one cache line");
    matrix_.fill(0xFFFFFFFFu);
}

Physics::~Physics() = default;

// --- registration ----------------------------------------------------------------------------------------

void Physics::add(Collider& c) {
    if (shutDown_ || c.physics_) return;
    std::uint32_t id;
    if (free_.empty()) {
        id = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        hot_.emplace_back();
    } else {
        id = free_.back();
        free_.pop_back();
    }
    Slot& s = slots_[id];
    const bool listedStale = s.stale, listedMoved = s.moved;
    s = Slot{};
    s.collider = &c;
    s.seq = c.creationSeq();
    s.stale = s.moved = true;
    Hot& h = hot_[id];
    h.collider = &c;
    h.seq = s.seq;
    h.layerMask = 0; // until its first sync
    if (!listedStale) stale_.push_back(id);
    if (!listedMoved) moved_.push_back(id);
    c.physics_ = this;
    c.slot_ = static_cast<std::int32_t>(id);
    ++live_;
    watch(c, id);
    attach(c, findBody(c));
}

void Physics::remove(Collider& c) {
    if (!c.physics_) return;
    if (shutDown_) {
        c.physics_ = nullptr;
        c.slot_ = -1;
        c.body_ = nullptr;
        return;
    }
    const auto id = static_cast<std::uint32_t>(c.slot_);
    std::vector<Event> exits;
    if (slots_[id].contacts > 0) {
        forEachContactOf(id, [&](Pair& p) {
            p.dead = true;
            --slots_[p.a].contacts;
            --slots_[p.b].contacts;
            if (p.kind == PairKind::Trigger) exits.push_back(eventFor(TriggerExit, p));
        });
    }
    attach(c, nullptr);
    unbin(id);
    unwatch(c, id);
    slots_[id].collider = nullptr;
    hot_[id].collider = nullptr;
    hot_[id].layerMask = 0;
    free_.push_back(id);
    c.physics_ = nullptr;
    c.slot_ = -1;
    --live_;
    if (dispatching_) {
        late_.insert(late_.end(), exits.begin(), exits.end());
    } else {
        for (const Event& e : exits) send(e);
    }
}

// The touching pairs of a slot, in contact order, without a walk over every contact: those where it is the
// later collider (earlier partners first) through an index by the later side, then its own run as the
// earlier one. Removing a whole crowd in one frame therefore costs what its contacts do.
template <class F>
void Physics::forEachContactOf(std::uint32_t id, F&& f) {
    const std::uint64_t seq = slots_[id].seq;
    if (!byLaterBuilt_) {
        byLater_.resize(contacts_.size());
        for (std::uint32_t i = 0; i < byLater_.size(); ++i) byLater_[i] = i;
        std::sort(byLater_.begin(), byLater_.end(), [&](std::uint32_t x, std::uint32_t y) {
            return contacts_[x].seqB != contacts_[y].seqB ? contacts_[x].seqB < contacts_[y].seqB : x < y;
        });
        byLaterBuilt_ = true;
    }
    auto later = std::lower_bound(byLater_.begin(), byLater_.end(), seq,
                                  [&](std::uint32_t i, std::uint64_t v) { return contacts_[i].seqB < v; });
    for (; later != byLater_.end() && contacts_[*later].seqB == seq; ++later)
        if (!contacts_[*later].dead) f(contacts_[*later]);
    auto own = std::lower_bound(contacts_.begin(), contacts_.end(), seq,
                                [](const Pair& p, std::uint64_t v) { return p.seqA < v; });
    for (; own != contacts_.end() && own->seqA == seq; ++own)
        if (!own->dead) f(*own);
}

// The slots of one transform form a chain from the one whose number the transform lists when it changes.
void Physics::watch(Collider& c, std::uint32_t id) {
    Transform& t = c.transform();
    if (!t.watched()) {
        t.watch(&changes_, id);
        return;
    }
    const std::uint32_t head = t.watchKey();
    slots_[id].nextOnTransform = slots_[head].nextOnTransform;
    slots_[head].nextOnTransform = id;
}

void Physics::unwatch(Collider& c, std::uint32_t id) {
    Transform& t = c.transform();
    const std::uint32_t head = t.watchKey();
    const std::uint32_t next = slots_[id].nextOnTransform;
    slots_[id].nextOnTransform = kNoSlot;
    if (head == id) {
        if (next == kNoSlot) {
            t.unwatch();
            return;
        }
        // Listed under the old number, perhaps: the rest of the chain is synced anyway.
        t.watch(&changes_, next);
        for (std::uint32_t k = next; k != kNoSlot; k = slots_[k].nextOnTransform) markStale(k);
        return;
    }
    for (std::uint32_t k = head; k != kNoSlot; k = slots_[k].nextOnTransform)
        if (slots_[k].nextOnTransform == id) {
            slots_[k].nextOnTransform = next;
            return;
        }
}

void Physics::markStale(std::uint32_t id) {
    Slot& s = slots_[id];
    if (!s.stale) {
        s.stale = true;
        stale_.push_back(id);
    }
}

void Physics::markChanged(const Collider& c) {
    if (c.slot_ >= 0) markStale(static_cast<std::uint32_t>(c.slot_));
}

void Physics::add(Rigidbody& b) {
    if (shutDown_ || b.physics_) return;
    b.physics_ = this;
    const BodyEntry entry{b.creationSeq(), &b};
    auto pos = std::upper_bound(bodies_.begin(), bodies_.end(), entry,
                                [](const BodyEntry& x, const BodyEntry& y) { return x.seq < y.seq; });
    bodies_.insert(pos, entry);
    for (Collider* c : b.gameObject().getComponentsInChildren<Collider>())
        if (c->physics_ == this) attach(*c, findBody(*c));
}

void Physics::remove(Rigidbody& b) {
    if (!b.physics_) return;
    b.physics_ = nullptr;
    // Left as a hole, swept once before the next step: a crowd of bodies leaves in linear time.
    auto [first, last] = std::equal_range(bodies_.begin(), bodies_.end(), BodyEntry{b.creationSeq(), nullptr},
                                          [](const BodyEntry& x, const BodyEntry& y) { return x.seq < y.seq; });
    for (auto it = first; it != last; ++it)
        if (it->body == &b) {
            it->body = nullptr;
            bodyHoles_ = true;
        }
    if (shutDown_) {
        b.colliders_.clear();
        return;
    }
    const auto attached = b.colliders_;
    for (Collider* c : attached) attach(*c, findBody(*c));
}

void Physics::compactBodies() {
    if (!bodyHoles_) return;
    std::erase_if(bodies_, [](const BodyEntry& e) { return !e.body; });
    bodyHoles_ = false;
}

void Physics::markChanged(const Rigidbody& b) {
    for (const Collider* c : b.colliders_) markChanged(*c);
}

Rigidbody* Physics::findBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (Rigidbody* rb : t->gameObject().getComponents<Rigidbody>())
            if (rb->physics_ == this) return rb;
    return nullptr;
}

void Physics::attach(Collider& c, Rigidbody* body) {
    if (c.body_ == body) return;
    if (c.body_) { // swap-remove: the order of a body's colliders means nothing
        auto& list = c.body_->colliders_;
        Collider* last = list.back();
        list[c.bodyAt_] = last;
        last->bodyAt_ = c.bodyAt_;
        list.pop_back();
    }
    c.body_ = body;
    if (body) {
        c.bodyAt_ = static_cast<std::uint32_t>(body->colliders_.size());
        body->colliders_.push_back(&c);
    }
    markChanged(c);
}

// --- sync and broad phase --------------------------------------------------------------------------------

void Physics::sync(std::uint32_t id) {
    Slot& s = slots_[id];
    Collider& c = *s.collider;
    const Transform& t = c.transform();
    const int layer = c.gameObject().layer();
    if (!s.stale && t.version() == s.version && layer == s.layer) return;
    ++resyncs_;
    s.version = t.version();
    const Mat4& m = t.localToWorld();
    // Set back to where it stood: nothing to rebuild or search again.
    const bool movedShape = std::memcmp(&m, &s.matrix, sizeof(Mat4)) != 0;
    if (!s.stale && !movedShape && layer == s.layer) return;
    const bool rebuild = s.stale || movedShape;
    s.matrix = m;
    s.layer = layer;
    Hot& h = hot_[id];
    h.layerMask = layerBit(layer);
    s.trigger = c.trigger_;
    h.trigger = s.trigger;
    s.dynamic = c.body_ && !c.body_->kinematic_;
    s.stale = false;
    if (rebuild) {
        s.shape = c.worldShape();
        h.box = shapes::boundsOf(s.shape);
        h.sphere = s.shape.kind == shapes::Kind::Sphere;
        h.center = s.shape.center;
        h.radius = s.shape.radius;
        bin(id);
    }
    if (!s.moved) {
        s.moved = true;
        moved_.push_back(id);
    }
}

void Physics::bin(std::uint32_t id) {
    Slot& s = slots_[id];
    const shapes::Aabb& box = hot_[id].box;
    const bool sane = finite(box.min) && finite(box.max);
    const auto range = grid_.rangeOf(box);
    const bool big = !sane || range.count() > physics_detail::Grid::kMaxCells;
    if (!big) { // also when it moved within its cells: a ray is clipped to these bounds
        if (!anyBinned_) {
            binned_ = box;
            anyBinned_ = true;
        } else {
            binned_.min = glm::min(binned_.min, box.min);
            binned_.max = glm::max(binned_.max, box.max);
        }
    }
    if (s.binned && !s.big && !big && range == s.cells) {
        grid_.update(id, range, box);
        return;
    }
    unbin(id);
    s.binned = true;
    s.big = big;
    if (big) {
        s.bigAt = static_cast<std::uint32_t>(big_.size());
        big_.push_back(id);
        return;
    }
    s.cells = range;
    grid_.insert(id, range, box);
}

void Physics::unbin(std::uint32_t id) {
    Slot& s = slots_[id];
    if (!s.binned) return;
    if (s.big) { // swap-remove: candidates are visited in no particular order
        const std::uint32_t last = big_.back();
        big_[s.bigAt] = last;
        slots_[last].bigAt = s.bigAt;
        big_.pop_back();
    } else {
        grid_.remove(id, s.cells);
    }
    s.binned = s.big = false;
}

// The cell size follows the colliders: four times the median extent, so that a collider rarely spans more
// than two cells an axis and a query of a few body lengths looks at a handful of cells. It is chosen again
// whenever the count has doubled or fallen to a quarter since the last choice, so a level being built
// re-bins only a logarithmic number of times.
void Physics::maybeRegrid() {
    if (live_ == 0) return;
    if (sizedFor_ != 0 && live_ < 2 * sizedFor_ && live_ * 4 > sizedFor_) return;
    sizedFor_ = live_;
    scratch_.clear();
    for (std::size_t id = 0; id < slots_.size(); ++id) {
        if (!slots_[id].collider) continue;
        const Vec3 size = hot_[id].box.size();
        const float extent = std::max({size.x, size.y, size.z});
        if (std::isfinite(extent)) scratch_.push_back(extent);
    }
    if (scratch_.empty()) return;
    auto mid = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
    std::nth_element(scratch_.begin(), mid, scratch_.end());
    const float cell = std::clamp(*mid * 4.0f, 0.5f, 256.0f);
    const float current = grid_.cellSize();
    if (cell < current * 1.5f && cell > current / 1.5f) return;
    grid_.reset(cell);
    big_.clear();
    anyBinned_ = false;
    for (std::uint32_t id = 0; id < slots_.size(); ++id) {
        Slot& s = slots_[id];
        s.binned = s.big = false;
        if (s.collider) bin(id);
    }
}

// Only what changed: the slots of each transform that listed itself, and those marked stale.
void Physics::syncTransforms() {
    if (!changes_.empty()) {
        std::swap(changes_, draining_); // the transforms keep appending to changes_
        for (std::uint32_t key : draining_) {
            if (key >= slots_.size() || !slots_[key].collider) continue; // left since it was listed
            Transform& t = slots_[key].collider->transform();
            t.acknowledgeChange();
            for (std::uint32_t id = t.watchKey(); id != kNoSlot; id = slots_[id].nextOnTransform) sync(id);
        }
        draining_.clear();
    }
    if (!stale_.empty()) {
        std::swap(stale_, draining_);
        for (std::uint32_t id : draining_) {
            if (slots_[id].collider) sync(id);
            slots_[id].stale = false; // free slots may be left on the list
        }
        draining_.clear();
    }
    maybeRegrid();
}

std::uint32_t Physics::nextStamp() {
    if (++stamp_ == 0) {
        for (Hot& h : hot_) h.stamp = 0;
        stamp_ = 1;
    }
    return stamp_;
}

// --- the step --------------------------------------------------------------------------------------------

void Physics::fixedStep() {
    if (shutDown_ || dispatching_) return;
    integrate(engine_.time().fixedDeltaTime());
    syncTransforms();
    findPairs();
    diff();
    for (const Pair& p : fresh_)
        if (p.kind == PairKind::Solid)
            if (auto k = shapes::contact(slots_[p.a].shape, slots_[p.b].shape)) resolve(p, *k);
    std::swap(contacts_, next_);
    byLaterBuilt_ = false;
    for (std::uint32_t id : moved_) slots_[id].moved = false;
    moved_.clear();
    dispatch();
}

void Physics::integrate(float dt) {
    compactBodies();
    for (const BodyEntry& entry : bodies_) {
        Rigidbody* body = entry.body;
        if (body->kinematic_) continue;
        if (body->useGravity) body->velocity += gravity_ * dt;
        if (!finite(body->velocity)) body->velocity = Vec3(0.0f);
        Transform& t = body->transform();
        Vec3 p = t.position();
        if (body->velocity != Vec3(0.0f)) {
            p += body->velocity * dt;
            t.setPosition(p);
        }
        if (!ground_) continue;
        float lowest = p.y;
        bool solid = false;
        for (const Collider* c : body->colliders_) {
            if (c->trigger_) continue;
            const float y = shapes::boundsOf(c->worldShape()).min.y;
            lowest = solid ? std::min(lowest, y) : y;
            solid = true;
        }
        if (lowest < 0.0f && std::isfinite(lowest)) {
            p.y -= lowest;
            t.setPosition(p);
            if (body->velocity.y < 0.0f) body->velocity.y = 0.0f;
        }
    }
}

void Physics::findPairs() {
    next_.clear();
    fresh_.clear();
    for (const Pair& p : contacts_)
        if (!p.dead && !slots_[p.a].moved && !slots_[p.b].moved) next_.push_back(p);

    for (std::uint32_t m : moved_) {
        const Slot& sm = slots_[m];
        if (!sm.collider || !sm.binned) continue;
        const std::uint32_t stamp = nextStamp();
        const shapes::Aabb box = hot_[m].box;
        auto visit = [&](std::uint32_t o) {
            Hot& ho = hot_[o];
            if (o == m || ho.stamp == stamp || !ho.layerMask) return;
            ho.stamp = stamp;
            if (!box.intersects(ho.box)) return;
            const Slot& so = slots_[o];
            if (so.moved && o < m) return; // that mover tests the pair
            if (&sm.collider->gameObject() == &so.collider->gameObject()) return;
            if (sm.collider->body_ && sm.collider->body_ == so.collider->body_) return;
            if (!collides(sm.layer, so.layer)) return;
            PairKind kind;
            if (sm.trigger || so.trigger) kind = PairKind::Trigger;
            else if (sm.dynamic || so.dynamic) kind = PairKind::Solid;
            else return;
            if (!shapes::overlaps(sm.shape, so.shape)) return;
            Pair p;
            const bool first = sm.seq < so.seq;
            p.a = first ? m : o;
            p.b = first ? o : m;
            p.seqA = slots_[p.a].seq;
            p.seqB = slots_[p.b].seq;
            p.kind = kind;
            fresh_.push_back(p);
        };
        if (sm.big) {
            for (std::uint32_t id = 0; id < slots_.size(); ++id) visit(id);
        } else {
            grid_.forEachNear(box, sm.cells, visit);
            for (std::uint32_t id : big_) visit(id);
        }
    }
    std::sort(fresh_.begin(), fresh_.end());
    const auto middle = static_cast<std::ptrdiff_t>(next_.size());
    next_.insert(next_.end(), fresh_.begin(), fresh_.end());
    std::inplace_merge(next_.begin(), next_.begin() + middle, next_.end());
}

Physics::Event Physics::eventFor(int kind, const Pair& p) const {
    Event e;
    e.kind = kind;
    e.a = slots_[p.a].collider;
    e.b = slots_[p.b].collider;
    e.bodyA = e.a->body_;
    e.bodyB = e.b->body_;
    return e;
}

void Physics::diff() {
    auto event = [&](int kind, const Pair& p) { return eventFor(kind, p); };
    auto lost = [&](const Pair& p) {
        --slots_[p.a].contacts;
        --slots_[p.b].contacts;
        if (p.kind == PairKind::Trigger) exits_.push_back(event(TriggerExit, p));
    };
    auto found = [&](const Pair& p) {
        ++slots_[p.a].contacts;
        ++slots_[p.b].contacts;
        if (p.kind == PairKind::Trigger) {
            enters_.push_back(event(TriggerEnter, p));
            return;
        }
        Event e = event(CollisionEnter, p);
        const Slot& sa = slots_[p.a];
        const Slot& sb = slots_[p.b];
        if (e.bodyA) e.velocityA = e.bodyA->velocity;
        if (e.bodyB) e.velocityB = e.bodyB->velocity;
        if (auto k = shapes::contact(sa.shape, sb.shape)) {
            e.point = k->point;
            e.normal = k->normal;
        } else { // touching within rounding
            const Vec3 ca = hot_[p.a].box.center(), cb = hot_[p.b].box.center();
            e.normal = glm::length(ca - cb) > 1e-6f ? glm::normalize(ca - cb) : kUp;
            e.point = (ca + cb) * 0.5f;
        }
        enters_.push_back(e);
    };
    std::size_t i = 0, j = 0;
    while (i < contacts_.size() || j < next_.size()) {
        if (i < contacts_.size() && contacts_[i].dead) {
            ++i;
            continue;
        }
        if (j >= next_.size() || (i < contacts_.size() && contacts_[i] < next_[j])) {
            lost(contacts_[i++]);
        } else if (i >= contacts_.size() || next_[j] < contacts_[i]) {
            found(next_[j++]);
        } else {
            if (next_[j].kind == PairKind::Trigger) stays_.push_back(event(TriggerStay, next_[j]));
            ++i;
            ++j;
        }
    }
}

// Pushes the dynamic side(s) out along the contact normal and stops their motion into each other; two dynamic
// bodies share the push by inverse mass.
void Physics::resolve(const Pair& p, const shapes::Contact& k) {
    const Slot& sa = slots_[p.a];
    const Slot& sb = slots_[p.b];
    Rigidbody* ra = sa.dynamic ? sa.collider->body_ : nullptr;
    Rigidbody* rb = sb.dynamic ? sb.collider->body_ : nullptr;
    if ((!ra && !rb) || ra == rb || !(k.depth > 0.0f)) return;
    auto inverseMass = [](const Rigidbody* r) { return r->mass > 0.0f ? 1.0f / r->mass : 1.0f; };
    const float share = ra && rb ? inverseMass(ra) / (inverseMass(ra) + inverseMass(rb)) : (ra ? 1.0f : 0.0f);
    auto push = [&](Rigidbody* r, const Vec3& n, float amount) {
        Transform& t = r->transform();
        t.setPosition(t.position() + n * amount);
        const float into = glm::dot(r->velocity, n);
        if (into < 0.0f) r->velocity -= n * into;
        // The slots hold the pose from before the push; gravity may bring the body back to exactly that pose,
        // which a plain compare would take for "not moved".
        markChanged(*r);
    };
    if (ra) push(ra, k.normal, k.depth * share);
    if (rb) push(rb, -k.normal, k.depth * (1.0f - share));
}

// --- sending ---------------------------------------------------------------------------------------------

void Physics::dispatch() {
    dispatching_ = true;
    for (const Event& e : exits_) send(e);
    for (const Event& e : enters_) send(e);
    for (const Event& e : stays_) send(e);
    std::vector<Event> batch;
    while (!late_.empty()) {
        batch.swap(late_);
        for (const Event& e : batch) send(e);
        batch.clear();
    }
    exits_.clear();
    enters_.clear();
    stays_.clear();
    dispatching_ = false;
}

void Physics::send(const Event& e) {
    if (e.kind != CollisionEnter) {
        sendTo(*e.a, e.bodyA, *e.b, e.kind, nullptr);
        sendTo(*e.b, e.bodyB, *e.a, e.kind, nullptr);
        return;
    }
    Collision toA{e.b, &e.b->gameObject(), e.bodyB, e.velocityA - e.velocityB, e.point, e.normal};
    sendTo(*e.a, e.bodyA, *e.b, e.kind, &toA);
    Collision toB{e.a, &e.a->gameObject(), e.bodyA, e.velocityB - e.velocityA, e.point, -e.normal};
    sendTo(*e.b, e.bodyB, *e.a, e.kind, &toB);
}

// To the live components of the collider's object, and of its body's object when that is another one.
void Physics::sendTo(Collider& to, Rigidbody* body, Collider& other, int kind, const Collision* collision) {
    GameObject* targets[2] = {&to.gameObject(), nullptr};
    if (body && &body->gameObject() != targets[0]) targets[1] = &body->gameObject();
    for (GameObject* obj : targets) {
        if (!obj || obj->destroyed() || !obj->activeInHierarchy()) continue;
        const auto& comps = obj->components();
        for (std::size_t i = 0, n = comps.size(); i < n && i < comps.size(); ++i) {
            const std::shared_ptr<Component> c = comps[i]; // a hook may add components to the object
            if (!c->isActiveAndEnabled()) continue;
            switch (kind) {
            case TriggerEnter: engine_.guarded(*c, "onTriggerEnter", [&] { c->onTriggerEnter(other); }); break;
            case TriggerStay: engine_.guarded(*c, "onTriggerStay", [&] { c->onTriggerStay(other); }); break;
            case TriggerExit: engine_.guarded(*c, "onTriggerExit", [&] { c->onTriggerExit(other); }); break;
            case CollisionEnter: {
                Collision copy = *collision; // each receiver may edit its own
                engine_.guarded(*c, "onCollisionEnter", [&] { c->onCollisionEnter(copy); });
                break;
            }
            default: break;
            }
        }
    }
}

// --- settings and life -----------------------------------------------------------------------------------

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        engine_.log().warning("ignoreLayerCollision: layers run from 0 to 31, not " + std::to_string(a) + " and " +
                              std::to_string(b));
        return;
    }
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    if (ignore) {
        matrix_[ua] &= ~(1u << b);
        matrix_[ub] &= ~(1u << a);
    } else {
        matrix_[ua] |= 1u << b;
        matrix_[ub] |= 1u << a;
    }
    // Every pair is searched again at the next step: some may have started or stopped counting.
    for (std::uint32_t id = 0; id < slots_.size(); ++id) {
        Slot& s = slots_[id];
        if (s.collider && !s.moved) {
            s.moved = true;
            moved_.push_back(id);
        }
    }
}

bool Physics::getIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !collides(a, b);
}

void Physics::shutdown() {
    shutDown_ = true;
    for (Slot& s : slots_)
        if (s.collider) {
            s.collider->transform().unwatch();
            s.collider->physics_ = nullptr;
            s.collider->slot_ = -1;
            s.collider->body_ = nullptr;
        }
    for (const BodyEntry& e : bodies_) {
        if (!e.body) continue;
        e.body->physics_ = nullptr;
        e.body->colliders_.clear();
    }
    slots_.clear();
    hot_.clear();
    free_.clear();
    big_.clear();
    moved_.clear();
    stale_.clear();
    changes_.clear();
    bodies_.clear();
    contacts_.clear();
    byLater_.clear();
    byLaterBuilt_ = false;
    late_.clear();
    live_ = 0;
}

} // namespace engine
