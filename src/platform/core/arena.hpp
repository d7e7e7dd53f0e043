// Memory for many things that are made together and mostly go together: the objects and
// components of one loaded scene. They are carved one after another out of a few large blocks
// instead of thousands of small heap allocations, and the blocks go back in one piece.
//
// An arena is held by whoever fills it and by every thing made in it: it stays until the last of
// them lets go, so a thing that outlives its scene (an object kept across loads) never points
// into freed memory. Memory of a thing freed early is not reused; nothing is made in an arena
// but what its filler made at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace gloop {

class Arena {
public:
    // A new arena whose first block holds `first_block` bytes, held once by the returned hold.
    class Hold;
    static Hold make(std::size_t first_block);

    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Makes one thing with `make(memory)` in `bytes` of memory aligned to `align`; the thing
    // holds the arena until it is freed with release() (ArenaDelete). One that throws holds
    // nothing.
    template <class Make> auto place(std::size_t bytes, std::size_t align, Make&& make) {
        void* memory = allocate(bytes, align);
        auto* made = std::forward<Make>(make)(memory);
        ++holds_;
        return made;
    }
    // Drops one hold; the last frees the arena and all its memory.
    void release() {
        if (--holds_ == 0) {
            delete this;
        }
    }
    // `bytes` aligned to `align` (a power of two), carved from the newest block or from a new
    // one twice its size; freed only with the arena. (The browser build's standard library has
    // no std::pmr, so this is ours.)
    void* allocate(std::size_t bytes, std::size_t align) {
        if (void* at = carve(bytes, align)) {
            return at;
        }
        block_size_ = std::max({block_size_ * 2, bytes + align, std::size_t{256}});
        // Not zeroed: what is made here is constructed in place.
        blocks_.emplace_back(new std::byte[block_size_]);
        used_ = 0;
        return carve(bytes, align);
    }

private:
    explicit Arena(std::size_t first_block) : block_size_(first_block / 2) {}
    ~Arena() = default;

    // From the newest block, null when it has no room.
    void* carve(std::size_t bytes, std::size_t align) {
        if (blocks_.empty()) {
            return nullptr;
        }
        const auto base = reinterpret_cast<std::uintptr_t>(blocks_.back().get());
        const std::uintptr_t at = (base + used_ + align - 1) & ~(std::uintptr_t{align} - 1);
        if (at + bytes > base + block_size_) {
            return nullptr;
        }
        used_ = at + bytes - base;
        return reinterpret_cast<void*>(at);
    }

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::size_t block_size_; // of the newest block
    std::size_t used_ = 0;   // bytes of the newest block given out
    std::size_t holds_ = 1;
};

// A standard allocator that carves from an arena, or from the heap when it has none: a
// container of a scene's things lives in the scene's arena.
template <class T> struct ArenaAllocator {
    using value_type = T;
    Arena* arena = nullptr;

    ArenaAllocator() = default;
    explicit ArenaAllocator(Arena* in) : arena(in) {}
    template <class U> ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}

    T* allocate(std::size_t n) {
        if (arena) {
            return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T)));
        }
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, std::size_t n) {
        if (!arena) {
            std::allocator<T>{}.deallocate(p, n);
        } // an arena's memory goes with the arena
    }
    template <class U> bool operator==(const ArenaAllocator<U>& other) const {
        return arena == other.arena;
    }
};

// The filler's hold: lets go of the arena when it goes or is replaced.
class Arena::Hold {
public:
    Hold() = default;
    explicit Hold(Arena* arena) : arena_(arena) {}
    Hold(Hold&& other) noexcept : arena_(std::exchange(other.arena_, nullptr)) {}
    Hold& operator=(Hold&& other) noexcept {
        if (this != &other) {
            reset();
            arena_ = std::exchange(other.arena_, nullptr);
        }
        return *this;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { reset(); }

    Arena* get() const { return arena_; }
    explicit operator bool() const { return arena_ != nullptr; }
    void reset() {
        if (arena_) {
            std::exchange(arena_, nullptr)->release();
        }
    }

private:
    Arena* arena_ = nullptr;
};

inline Arena::Hold Arena::make(std::size_t first_block) {
    return Hold(new Arena(first_block));
}

// The deleter of a thing made in an arena with its placement (or, with no arena, by new): runs
// its destructor and lets go of the arena.
template <class T> struct ArenaDelete {
    Arena* arena = nullptr;
    void operator()(T* p) const {
        if (!arena) {
            delete p;
            return;
        }
        p->~T();
        arena->release();
    }
};

} // namespace gloop
