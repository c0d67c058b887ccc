#pragma once
// Broad phase of the physics: a uniform grid of cubic cells kept in a hash table, so only occupied cells cost
// memory and a world of any extent works. Each entry (a collider's slot number) is listed in every cell its
// bounds touch; entries that would span too many cells are the caller's to keep apart (see kMaxCells).
//
// The table is open-addressed and each cell holds its first entries inline, one cache line a cell: a query
// among ten thousand colliders should cost about what it costs among a hundred, and a pointer chase per cell
// is what would make the difference.
#include "engine/physics_shapes.h"

#include <cstdint>
#include <vector>

namespace engine::physics_detail {

struct CellRange {
    int x0 = 0, y0 = 0, z0 = 0, x1 = -1, y1 = -1, z1 = -1; // inclusive; empty when x1 < x0

    bool operator==(const CellRange&) const = default;
    long long count() const {
        if (x1 < x0) return 0;
        return static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1);
    }
};

class Grid {
public:
    // An entry spanning more cells than this is better tested by everyone than binned everywhere.
    static constexpr long long kMaxCells = 64;

    explicit Grid(float cellSize = 4.0f) { reset(cellSize); }

    float cellSize() const { return cellSize_; }
    // Drops every entry and starts over with cells of `cellSize` metres.
    void reset(float cellSize);

    int coord(float v) const;
    CellRange rangeOf(const shapes::Aabb& b) const;

    void insert(std::uint32_t id, const CellRange& range);
    void remove(std::uint32_t id, const CellRange& range);

    // Calls f(id) for each entry of cell (x, y, z).
    template <class F>
    void forEachIn(int x, int y, int z, F&& f) const {
        const Cell* c = find(key(x, y, z));
        if (!c) return;
        const std::uint32_t inline_ = c->count < kInline ? c->count : kInline;
        for (std::uint32_t i = 0; i < inline_; ++i) f(c->ids[i]);
        if (c->count > kInline)
            for (std::uint32_t id : overflow_[c->overflow]) f(id);
    }
    // Calls f(id) for each entry of each cell of the range; an entry in several cells comes once per cell.
    template <class F>
    void forEach(const CellRange& r, F&& f) const {
        for (int x = r.x0; x <= r.x1; ++x)
            for (int y = r.y0; y <= r.y1; ++y)
                for (int z = r.z0; z <= r.z1; ++z) forEachIn(x, y, z, f);
    }
    std::size_t occupiedCells() const { return used_ - empty_; }

private:
    static constexpr std::uint32_t kInline = 12;
    static constexpr std::uint64_t kFree = ~0ULL; // packed keys use 63 bits
    static constexpr std::uint32_t kNoOverflow = ~0U;
    struct alignas(64) Cell {
        std::uint64_t key = kFree;
        std::uint32_t count = 0;
        std::uint32_t overflow = kNoOverflow; // entries past the inline ones, in overflow_
        std::uint32_t ids[kInline] = {};
    };

    static std::uint64_t key(int x, int y, int z);
    static std::size_t hash(std::uint64_t k) {
        // splitmix64 finaliser: packed coordinates are far from uniformly spread
        k ^= k >> 30;
        k *= 0xbf58476d1ce4e5b9ULL;
        k ^= k >> 27;
        k *= 0x94d049bb133111ebULL;
        k ^= k >> 31;
        return static_cast<std::size_t>(k);
    }
    const Cell* find(std::uint64_t k) const;
    Cell& findOrAdd(std::uint64_t k);
    // Rebuilds the table at `capacity` entries, dropping cells that emptied.
    void rehash(std::size_t capacity);

    std::vector<Cell> table_; // power-of-two size, linear probing
    std::vector<std::vector<std::uint32_t>> overflow_;
    std::vector<std::uint32_t> freeOverflow_;
    std::size_t used_ = 0;  // cells with a key, empty ones included
    std::size_t empty_ = 0; // cells whose entries all left; kept for reuse until a rehash
    float cellSize_ = 4.0f;
    float inverse_ = 0.25f;
};

} // namespace engine::physics_detail
