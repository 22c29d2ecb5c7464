// High-resolution stopwatch on the performance counter.
#pragma once

#include <cstdint>

struct CQXStopwatch {
    std::int64_t startCount;  // counter at construction, 0 when none could be taken
    std::int64_t frequency;   // counts per second, 0 when there is no counter

    CQXStopwatch();
    // Nanoseconds since construction; 0 without a counter.
    std::uint64_t elapsed() const;
    bool isRunning() const { return frequency != 0 && startCount != 0; }
};
