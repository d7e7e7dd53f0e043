// Memory for many things that are made together and mostly go together: the objects and
// components of one loaded scene. They are carved one after another out of a few large blocks
// instead of thousands of small heap allocations, and the blocks go back in one piece.
//
// An arena is held by whoever fills it and by every thing made in it: it stays until the last of
// them lets go, so a thing that outlives its scene (an object kept across loads) never points
// into freed memory. Memory of a thing freed early is not reused; nothing is made in an arena
// but what its filler made at once.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <new>
#include <utility>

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
        void* memory = memory_.allocate(bytes, align);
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
    // For containers of the things made in it (their memory is freed with the arena's).
    std::pmr::memory_resource* resource() { return &memory_; }

private:
    explicit Arena(std::size_t first_block) : memory_(first_block) {}
    ~Arena() = default;

    std::pmr::monotonic_buffer_resource memory_;
    std::size_t holds_ = 1;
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
