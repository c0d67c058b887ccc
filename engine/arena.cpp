#include "engine/arena.h"

namespace engine::detail {

void* Arena::allocate(std::size_t bytes) {
    if (bytes == 0 || bytes > kMaxPooled) return ::operator new(bytes);
    const std::size_t index = (bytes + kGranule - 1) / kGranule;
    const std::size_t size = index * kGranule;
    std::lock_guard lock(mutex_);
    SizeClass& c = classes_[index];
    if (!c.free.empty()) {
        void* p = c.free.back();
        c.free.pop_back();
        return p;
    }
    if (c.next == nullptr || static_cast<std::size_t>(c.end - c.next) < size) {
        chunks_.push_back(std::make_unique<char[]>(kChunkBytes));
        c.next = chunks_.back().get();
        c.end = c.next + kChunkBytes;
    }
    void* p = c.next;
    c.next += size;
    return p;
}

void Arena::deallocate(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes == 0 || bytes > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    std::lock_guard lock(mutex_);
    // Reused before fresh space, so churn does not grow the arena.
    try {
        classes_[(bytes + kGranule - 1) / kGranule].free.push_back(p);
    } catch (...) {
        // Out of memory for the list itself: the block is simply not reused.
    }
}

} // namespace engine::detail
