// Counts the heap allocations of a benchmark program that links
// allocation_counter.cpp, which replaces the global operator new, and one
// of the seam's counts (seam_heap_sim.cpp, seam_heap_win32.cpp): how many
// allocations a stretch of the library's work made is the difference of
// two readings.
#pragma once

#include <cstdint>

// Every operator new and new[] of the program so far, from any thread, and
// every block the seam's heap (os::heapAlloc) was asked for. The simulated
// desktop counts its heap's blocks from its last reset: take both readings
// of a stretch within one desktop's life.
std::uint64_t allocationsSoFar() noexcept;

// The seam's part: the blocks asked of os::heapAlloc, refused or not. The
// real backend is not counted (none of its callers runs in a stretch the
// Windows build's benchmark times, which starts after the read): 0 there.
std::uint64_t seamHeapAllocationsSoFar() noexcept;
