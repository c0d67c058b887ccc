/*
 * Folds the engine's state into one 64-bit number. hash() feeds the clocks, the random state, the
 * scheduler's counts and then the loaded scenes to a StateHasher, in a fixed order because each
 * value is mixed into the result of those before it. partsOf() picks the registered parts that
 * apply to a component and remembers them by type.
 */
#include "engine/state_hash.h"

#include "engine/scene.h"

#include <bit>
#include <fmt/format.h>

namespace engine {

void StateHasher::add(float v) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }

void StateHasher::add(double v) { add(std::bit_cast<std::uint64_t>(v)); }

void StateHasher::add(std::string_view text) {
    // The length goes in first, so "ab" then "c" differs from "a" then "bc", and a leading zero
    // byte counts. For "abc" this adds 3 and then 0x616263.
    add(static_cast<std::uint64_t>(text.size()));
    std::uint64_t word = 0;
    std::size_t n = 0;
    for (const char ch : text) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed,
        // and the hash would depend on the platform.
        word = (word << 8) | static_cast<unsigned char>(ch);
        if (++n == 8) {
            add(word);
            word = 0;
            n = 0;
        }
    }
    if (n) add(word);
}

std::string hexHash(std::uint64_t hash) { return fmt::format("{:016x}", hash); }

const std::vector<const StateHashes::Part*>& StateHashes::partsOf(const Component& c) {
    const std::type_index type(typeid(c));
    auto it = byType_.find(type);
    if (it != byType_.end()) return it->second;
    std::vector<const Part*> found;
    StateHasher probe;
    // Each part is tried on a throwaway hasher, as its result tells whether the type matches; a
    // matching part thus runs one extra time when a type is first met. The pointers kept here
    // point into parts_, so the cache must be cleared whenever that vector grows, as add() does.
    for (const Part& part : parts_)
        if (part(c, probe)) found.push_back(&part);
    return byType_.emplace(type, std::move(found)).first->second;
}

std::uint64_t StateHashes::hash() {
    StateHasher h;
    const Clock& clock = engine_.time();
    h.add(static_cast<std::int64_t>(clock.frameCount()));
    h.add(clock.time());
    h.add(clock.realtimeSinceStartup());
    h.add(clock.timeScale());
    for (const std::uint64_t word : engine_.random().state()) h.add(word);
    h.add(static_cast<std::uint64_t>(engine_.scheduler().pendingCalls()));
    h.add(static_cast<std::uint64_t>(engine_.scheduler().runningRoutines()));
    for (const Scene* scene : engine_.scenes().loadedScenes()) {
        h.add(scene->name());
        // Counts destroyed and switched-off objects too, though little or nothing of them is
        // hashed below.
        h.add(static_cast<std::uint64_t>(scene->objects().size()));
        // What is switched off neither runs nor shows (the forty level roots but one): the live part is the
        // state, and an object's own switch is hashed where its parent is live.
        for (const auto& object : scene->objects()) {
            if (object->destroyed()) continue;
            const engine::Transform* parent = object->transform().parent();
            if (parent && !parent->gameObject().activeInHierarchy()) continue;
            h.add(object->name());
            h.add(object->activeSelf());
            if (!object->activeSelf()) continue;
            const Transform& t = object->transform();
            const Vec3& p = t.localPosition();
            const Quat& r = t.localRotation();
            const Vec3& s = t.localScale();
            for (const float v : {p.x, p.y, p.z, r.w, r.x, r.y, r.z, s.x, s.y, s.z}) h.add(v);
            for (const auto& component : object->components()) {
                h.add(component->enabled());
                for (const Part* part : partsOf(*component)) (*part)(*component, h);
            }
        }
    }
    return h.value();
}

} // namespace engine
