#pragma once
// Broad phase of the physics: a uniform grid of cubic cells kept in a hash table, so only occupied cells cost
// memory and a world of any extent works. Each entry (a collider's slot number) is listed in every cell its
// bounds touch; entries that would span too many cells are the caller's to keep apart (see kMaxCells).
//
// The table is open-addressed and each cell holds its first entries inline, in one 128-byte pair of cache
// lines: a query among ten thousand colliders should cost about what it costs among a hundred, and a pointer
// chase per cell is what would make the difference. With each entry the cell keeps its bounds, coarsely, in
// 1/128ths of the cell an axis (rounded outwards), so a search rejects most of a cell's entries without
// reading anything of theirs: at scale the entries' own records are what miss the cache.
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

    // `box` is the entry's bounds, `range` the cells they touch (rangeOf(box)).
    void insert(std::uint32_t id, const CellRange& range, const shapes::Aabb& box);
    void remove(std::uint32_t id, const CellRange& range);
    // The entry's bounds moved within the same cells.
    void update(std::uint32_t id, const CellRange& range, const shapes::Aabb& box);

    // Calls f(id) for each entry of cell (x, y, z).
    template <class F>
    void forEachIn(int x, int y, int z, F&& f) const {
        const Cell* c = find(key(x, y, z));
        if (!c) return;
        const std::uint32_t inline_ = c->count < kInline ? c->count : kInline;
        for (std::uint32_t i = 0; i < inline_; ++i) f(c->entries[i].id);
        if (c->count > kInline)
            for (const Entry& e : overflow_[c->overflow]) f(e.id);
    }
    // Calls f(id) for each entry of each cell of the range; an entry in several cells comes once per cell.
    template <class F>
    void forEach(const CellRange& r, F&& f) const {
        for (int x = r.x0; x <= r.x1; ++x)
            for (int y = r.y0; y <= r.y1; ++y)
                for (int z = r.z0; z <= r.z1; ++z) forEachIn(x, y, z, f);
    }
    // As forEach over `r` (rangeOf(box)), skipping the entries whose coarse bounds miss `box`: every entry
    // whose bounds meet it comes (once per cell), and a few that only come near.
    template <class F>
    void forEachNear(const shapes::Aabb& box, const CellRange& r, F&& f) const {
        // Every cell's lines are asked for first: their misses then overlap instead of coming one by one.
        const std::size_t mask = table_.size() - 1;
        const bool few = r.count() <= kPrefetchCells;
        std::size_t home[kPrefetchCells];
        if (few) {
            std::size_t n = 0;
            for (int x = r.x0; x <= r.x1; ++x)
                for (int y = r.y0; y <= r.y1; ++y)
                    for (int z = r.z0; z <= r.z1; ++z) {
                        home[n] = hash(key(x, y, z)) & mask;
                        const char* line = reinterpret_cast<const char*>(&table_[home[n++]]);
                        __builtin_prefetch(line);
                        __builtin_prefetch(line + 64);
                    }
        }
        std::size_t n = 0;
        for (int x = r.x0; x <= r.x1; ++x) {
            const std::uint32_t lx = fine(box.min.x, x), hx = fine(box.max.x, x);
            for (int y = r.y0; y <= r.y1; ++y) {
                const std::uint32_t lxy = lx | fine(box.min.y, y) << 8, hxy = hx | fine(box.max.y, y) << 8;
                for (int z = r.z0; z <= r.z1; ++z) {
                    const std::uint64_t k = key(x, y, z);
                    const Cell* c = find(k, few ? home[n++] : hash(k) & mask);
                    if (!c) continue;
                    const Fine q{lxy | fine(box.min.z, z) << 16, hxy | fine(box.max.z, z) << 16};
                    // Gathered first: whether an entry passes is a coin toss that a branch would mispredict.
                    std::uint32_t near[kInline];
                    std::uint32_t passed = 0;
                    const std::uint32_t inline_ = c->count < kInline ? c->count : kInline;
                    for (std::uint32_t i = 0; i < inline_; ++i) {
                        near[passed] = c->entries[i].id;
                        passed += c->entries[i].bounds.meets(q) ? 1 : 0;
                    }
                    for (std::uint32_t i = 0; i < passed; ++i) f(near[i]);
                    if (c->count > kInline)
                        for (const Entry& e : overflow_[c->overflow])
                            if (e.bounds.meets(q)) f(e.id);
                }
            }
        }
    }
    std::size_t occupiedCells() const { return used_ - empty_; }

private:
    // Bounds within one cell in 1/128ths of it an axis, inclusive, one byte an axis (x lowest); parts outside
    // the cell are clamped to it. Seven bits a byte let one subtraction compare all three axes.
    struct Fine {
        std::uint32_t lo = 0, hi = 0;
        bool meets(const Fine& o) const {
            constexpr std::uint32_t kTop = 0x808080; // lane by lane, (b | 0x80) - a keeps its top bit when a <= b
            return (((o.hi | kTop) - lo) & ((hi | kTop) - o.lo) & kTop) == kTop;
        }
    };
    struct Entry {
        std::uint32_t id = 0;
        Fine bounds;
    };
    static constexpr std::uint32_t kInline = 9;
    static constexpr long long kPrefetchCells = 27;
    static constexpr std::uint64_t kFree = ~0ULL; // packed keys use 63 bits
    static constexpr std::uint32_t kNoOverflow = ~0U;
    struct alignas(128) Cell {
        std::uint64_t key = kFree;
        std::uint32_t count = 0;
        std::uint32_t overflow = kNoOverflow; // entries past the inline ones, in overflow_
        Entry entries[kInline] = {};
    };

    // The 1/128th of cell `cell` that holds v, clamped to the cell. Monotonic in v, so two ranges that meet
    // have coarse copies that meet.
    std::uint32_t fine(float v, int cell) const {
        float t = (v * inverse_ - static_cast<float>(cell)) * 128.0f;
        t = t > 0.0f ? t : 0.0f; // also for NaN
        t = t < 127.0f ? t : 127.0f;
        return static_cast<std::uint32_t>(t);
    }
    Fine fineOf(const shapes::Aabb& b, int x, int y, int z) const {
        return {fine(b.min.x, x) | fine(b.min.y, y) << 8 | fine(b.min.z, z) << 16,
                fine(b.max.x, x) | fine(b.max.y, y) << 8 | fine(b.max.z, z) << 16};
    }
    Entry* findEntry(Cell& c, std::uint32_t id);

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
    const Cell* find(std::uint64_t k) const { return find(k, hash(k) & (table_.size() - 1)); }
    // From slot `home`, the key's place in the table.
    const Cell* find(std::uint64_t k, std::size_t home) const;
    Cell& findOrAdd(std::uint64_t k);
    // Rebuilds the table at `capacity` entries, dropping cells that emptied.
    void rehash(std::size_t capacity);

    std::vector<Cell> table_; // power-of-two size, linear probing
    std::vector<std::vector<Entry>> overflow_;
    std::vector<std::uint32_t> freeOverflow_;
    std::size_t used_ = 0;  // cells with a key, empty ones included
    std::size_t empty_ = 0; // cells whose entries all left; kept for reuse until a rehash
    float cellSize_ = 4.0f;
    float inverse_ = 0.25f;
};

} // namespace engine::physics_detail
