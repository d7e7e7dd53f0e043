/*
 * Replaces the global operator new and delete so that ordinary allocations add to a call count and
 * a byte total before malloc serves them. Frees subtract nothing, so a caller measures a stretch
 * of work by the difference of two readings.
 */
#include "heap_count.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> bytes{0};

void* counted_alloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like failure here.
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return counted_alloc(size);
}
void* operator new[](std::size_t size) {
    return counted_alloc(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace gloop {

std::uint64_t heap_allocations() {
    return allocations.load(std::memory_order_relaxed);
}

std::uint64_t heap_bytes_requested() {
    return bytes.load(std::memory_order_relaxed);
}

} // namespace gloop
