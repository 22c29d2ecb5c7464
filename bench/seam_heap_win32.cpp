/*
 * Reports zero seam heap allocations, since nothing is counted here.
 */
#include "allocation_counter.h"

std::uint64_t seamHeapAllocationsSoFar() noexcept { return 0; }
