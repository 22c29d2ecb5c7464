/*
 * Reads the simulated desktop's running count of heapAlloc service calls.
 */
#include "allocation_counter.h"
#include "platform/sim/desktop.h"

std::uint64_t seamHeapAllocationsSoFar() noexcept { return sim::desktop().serviceCalls(sim::Service::heapAlloc); }
