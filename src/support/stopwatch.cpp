/*
 * Takes the performance counter at construction and turns the counts passed since then into
 * nanoseconds.
 */
#include "support/stopwatch.h"

#include "platform/os.h"

CQXStopwatch::CQXStopwatch() : startCount(0), frequency(0) {
    std::int64_t value = 0;
    if (os::queryPerformanceFrequency(&value)) {
        frequency = value;
    }
    if (frequency != 0 && os::queryPerformanceCounter(&value)) {
        startCount = value;
    }
}

std::uint64_t CQXStopwatch::elapsed() const {
    std::uint64_t d = 0;
    std::int64_t now = 0;
    if (frequency != 0 && startCount != 0 && os::queryPerformanceCounter(&now)) {
        d = static_cast<std::uint64_t>(now - startCount);
    }
    if (frequency == 0) {
        return 0;
    }
    // Dividing before multiplying keeps the product within 64 bits.
    const auto f = static_cast<std::uint64_t>(frequency);
    // Whole seconds and the rest are converted apart: at 10,000,000 counts per second, 25,000,001
    // counts give 2,000,000,000 + 500,000,100 ns.
    return (d / f) * 1000000000u + ((d % f) * 1000000000u) / f;
}
