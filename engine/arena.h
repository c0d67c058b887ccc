#pragma once
// Component memory: components of one size are carved in creation order from chunks of their own, so a frame
// pass that walks them in creation order walks memory forwards instead of hopping between the objects,
// transforms and vectors allocated in between. The arena lives as long as any block it handed out (the
// allocator inside each shared_ptr control block holds it), so a Ref that outlives its engine stays safe.
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace engine::detail {

class Arena {
public:
    void* allocate(std::size_t bytes);
    void deallocate(void* p, std::size_t bytes) noexcept;

private:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kMaxPooled = 1024;
    static constexpr std::size_t kClasses = kMaxPooled / kGranule + 1;
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    struct SizeClass {
        std::vector<void*> free;
        char* next = nullptr;
        char* end = nullptr;
    };

    // Blocks may be released from another thread (the last shared owner can be anywhere).
    std::mutex mutex_;
    SizeClass classes_[kClasses];
    std::vector<std::unique_ptr<char[]>> chunks_;
};

template <class T>
struct ArenaAllocator {
    using value_type = T;
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the arena hands out default-aligned blocks");

    explicit ArenaAllocator(std::shared_ptr<Arena> a) : arena(std::move(a)) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}

    T* allocate(std::size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { arena->deallocate(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const {
        return arena == other.arena;
    }

    std::shared_ptr<Arena> arena;
};

} // namespace engine::detail
