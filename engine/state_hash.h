#pragma once
// A hash of the game's state between frames, to find where two runs that should repeat each other part:
// the clocks, the random's position, the timers waiting, and every live object of the loaded scenes (name,
// local pose, which components are enabled; of an object switched off under a live parent, its name and
// switch), with what registered component types add of their own (health, the game's timers, objectives). The same state hashes alike on every machine: values
// go in by their bits, in scene load and creation order.
#include "engine/engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class StateHasher {
public:
    void add(std::uint64_t v) {
        h_ ^= v + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
        h_ *= 0xff51afd7ed558ccdull;
    }
    void add(std::int64_t v) { add(static_cast<std::uint64_t>(v)); }
    void add(int v) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    void add(bool v) { add(static_cast<std::uint64_t>(v ? 1 : 0)); }
    void add(float v);
    void add(double v);
    void add(std::string_view text);
    std::uint64_t value() const { return h_ ^ (h_ >> 31); }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Sixteen lower-case hexadecimal digits.
std::string hexHash(std::uint64_t hash);

// Engine service: engine.service<StateHashes>().
class StateHashes {
public:
    explicit StateHashes(Engine& engine) : engine_(engine) {}

    // What components of type T (and of types derived from it) add to the hash.
    template <class T>
    void add(std::function<void(const T&, StateHasher&)> part) {
        parts_.push_back([part = std::move(part)](const Component& c, StateHasher& h) {
            if (auto* t = dynamic_cast<const T*>(&c)) {
                part(*t, h);
                return true;
            }
            return false;
        });
        byType_.clear();
    }

    // The hash of the engine's state now.
    std::uint64_t hash();

private:
    using Part = std::function<bool(const Component&, StateHasher&)>;
    // The parts that apply to one dynamic type, found once.
    const std::vector<const Part*>& partsOf(const Component& c);

    Engine& engine_;
    std::vector<Part> parts_;
    std::unordered_map<std::type_index, std::vector<const Part*>> byType_;
};

} // namespace engine
