/*
 * Bins ids into hashed cells and keeps linear probing valid as they come and go. Bounds become a
 * cell range through rangeOf(), and insert() lists the id in each cell of it, creating cells as
 * needed. update() and remove() find the id again only if they get the range it was inserted with.
 * A cell that empties keeps its key, and used_ and empty_ tell findOrAdd() when to sweep such
 * cells out or grow the table.
 */
#include "engine/physics_grid.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {
constexpr int kCoordLimit = (1 << 20) - 1; // 21 bits a coordinate in the packed key
constexpr std::size_t kInitialCapacity = 256;
} // namespace

void Grid::reset(float cellSize) {
    cellSize_ = cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 4.0f;
    inverse_ = 1.0f / cellSize_;
    // The capacity must be a power of two, since probing wraps with `size - 1` as a mask.
    table_.assign(kInitialCapacity, Cell{});
    overflow_.clear();
    freeOverflow_.clear();
    used_ = empty_ = 0;
}

int Grid::coord(float v) const {
    // Rounds down, not towards zero: with cells of 4, v = -1 belongs to cell -1, and cell 0 stays
    // as wide as the others.
    float c = std::floor(v * inverse_);
    // Also catches NaN: a broken transform lands in an edge cell instead of an undefined conversion.
    if (!(c >= -static_cast<float>(kCoordLimit))) c = -static_cast<float>(kCoordLimit);
    if (!(c <= static_cast<float>(kCoordLimit))) c = static_cast<float>(kCoordLimit);
    return static_cast<int>(c);
}

CellRange Grid::rangeOf(const shapes::Aabb& b) const {
    return {coord(b.min.x), coord(b.min.y), coord(b.min.z), coord(b.max.x), coord(b.max.y), coord(b.max.z)};
}

std::uint64_t Grid::key(int x, int y, int z) {
    // Shifts the clamped range to 1..2097151, which fits 21 bits without a sign: 0 becomes
    // 1048576.
    auto part = [](int v) { return static_cast<std::uint64_t>(v + kCoordLimit + 1) & 0x1FFFFF; };
    return (part(x) << 42) | (part(y) << 21) | part(z);
}

const Grid::Cell* Grid::find(std::uint64_t k, std::size_t home) const {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = home;; i = (i + 1) & mask) {
        const Cell& c = table_[i];
        // An emptied cell counts as absent here, but its key must stay: clearing it would cut the
        // probe chain and hide keys placed beyond it.
        if (c.key == k) return c.count ? &c : nullptr;
        if (c.key == kFree) return nullptr;
    }
}

Grid::Cell& Grid::findOrAdd(std::uint64_t k) {
    // At least half the slots stay free, which is also what ends the probe loops. With 256 slots
    // and 128 used, 65 emptied cells mean a sweep at 256, while 64 mean growth to 512.
    if ((used_ + 1) * 2 > table_.size()) {
        // Mostly emptied cells: sweep them out at the same size; else grow.
        rehash(empty_ * 2 > used_ ? table_.size() : table_.size() * 2);
    }
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash(k) & mask;; i = (i + 1) & mask) {
        Cell& c = table_[i];
        if (c.key == k) return c;
        if (c.key == kFree) {
            c.key = k;
            ++used_;
            ++empty_; // counted as occupied by the caller's insert
            return c;
        }
    }
}

void Grid::rehash(std::size_t capacity) {
    std::vector<Cell> old(capacity, Cell{});
    old.swap(table_);
    used_ = empty_ = 0;
    const std::size_t mask = table_.size() - 1;
    for (const Cell& c : old) {
        // Emptied cells hold no overflow list by now, so dropping them leaks none. The others
        // carry their overflow index along, and the lists themselves stay put.
        if (c.key == kFree || c.count == 0) continue;
        std::size_t i = hash(c.key) & mask;
        while (table_[i].key != kFree) i = (i + 1) & mask;
        table_[i] = c;
        ++used_;
    }
}

void Grid::insert(std::uint32_t id, const CellRange& r, const shapes::Aabb& box) {
    for (int x = r.x0; x <= r.x1; ++x)
        for (int y = r.y0; y <= r.y1; ++y)
            for (int z = r.z0; z <= r.z1; ++z) {
                // This reference lasts only until the next findOrAdd(), which may rebuild the
                // table.
                Cell& c = findOrAdd(key(x, y, z));
                // Covers a new cell and a reused one alike, since findOrAdd() counts a new cell as
                // empty too.
                if (c.count == 0) --empty_;
                const Entry e{id, fineOf(box, x, y, z)};
                if (c.count < kInline) {
                    c.entries[c.count++] = e;
                    continue;
                }
                if (c.overflow == kNoOverflow) {
                    if (freeOverflow_.empty()) {
                        c.overflow = static_cast<std::uint32_t>(overflow_.size());
                        overflow_.emplace_back();
                    } else {
                        c.overflow = freeOverflow_.back();
                        freeOverflow_.pop_back();
                    }
                }
                overflow_[c.overflow].push_back(e);
                // The count takes in both kinds of entry, so the overflow list holds count -
                // kInline of them.
                ++c.count;
            }
}

Grid::Entry* Grid::findEntry(Cell& c, std::uint32_t id) {
    const std::uint32_t inline_ = std::min(c.count, kInline);
    for (std::uint32_t i = 0; i < inline_; ++i)
        if (c.entries[i].id == id) return &c.entries[i];
    if (c.count > kInline)
        for (Entry& e : overflow_[c.overflow])
            if (e.id == id) return &e;
    return nullptr;
}

void Grid::update(std::uint32_t id, const CellRange& r, const shapes::Aabb& box) {
    for (int x = r.x0; x <= r.x1; ++x)
        for (int y = r.y0; y <= r.y1; ++y)
            for (int z = r.z0; z <= r.z1; ++z) {
                Cell* c = const_cast<Cell*>(find(key(x, y, z)));
                if (!c) continue;
                if (Entry* e = findEntry(*c, id)) e->bounds = fineOf(box, x, y, z);
            }
}

void Grid::remove(std::uint32_t id, const CellRange& r) {
    for (int x = r.x0; x <= r.x1; ++x)
        for (int y = r.y0; y <= r.y1; ++y)
            for (int z = r.z0; z <= r.z1; ++z) {
                Cell* c = const_cast<Cell*>(find(key(x, y, z)));
                if (!c) continue;
                Entry* hole = findEntry(*c, id);
                if (!hole) continue;
                // The last entry fills the hole.
                if (c->count > kInline) {
                    std::vector<Entry>& extra = overflow_[c->overflow];
                    *hole = extra.back();
                    extra.pop_back();
                    if (extra.empty()) {
                        freeOverflow_.push_back(c->overflow);
                        c->overflow = kNoOverflow;
                    }
                } else {
                    *hole = c->entries[c->count - 1];
                }
                if (--c->count == 0) ++empty_;
            }
}

} // namespace engine::physics_detail
