// Counts the calls of the global operator new in a benchmark program that
// links allocation_counter.cpp, which replaces the operators: how many heap
// allocations a stretch of the library's work made is the difference of two
// readings.
#pragma once

#include <cstdint>

// Every operator new and new[] of the program so far, from any thread.
std::uint64_t allocationsSoFar() noexcept;
