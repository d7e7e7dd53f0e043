// Every heap allocation of the benchmark program, so that a benchmark can tell whether a step
// allocates, how often and how much. Replacing the global allocator (heap_count.cpp) is the only
// way to see allocations made inside a library.
#pragma once

#include <cstdint>

namespace gloop {

std::uint64_t heap_allocations();     // since the program started
std::uint64_t heap_bytes_requested(); // the sizes asked for, since the program started

} // namespace gloop
