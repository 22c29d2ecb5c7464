// What the whole process holds at a moment, for soaks and bounded-growth
// checks: the heap in use and the threads alive. Host only (glibc or a
// sanitizer's allocator, and /proc).
#pragma once

#include <cstddef>

namespace scenario {

// Bytes of the heap in use by every thread, whoever allocated them (the
// library, the simulated desktop, the program): under a sanitizer, whose
// allocator takes malloc's place, its count (a block counts as freed when
// it is freed, not when the quarantine lets it go); else every glibc
// arena's blocks in use and the blocks mapped on their own. Blocks that a
// thread's cache keeps for reuse count as in use there.
std::size_t heapInUse();
// Makes heapInUse() count only what is allocated. glibc's per-thread caches
// keep freed blocks that its count takes as in use, and over a long run
// they creep up by tens of kilobytes as the threads happen to free larger
// ones. glibc reads whether to keep them only at the start, so this runs
// the program again from the start (`argv` as main got it) with them off;
// it returns when they are off already, under a sanitizer, or when the
// program cannot be run again (the figures then move a little more).
void runWithoutThreadCaches(char** argv);
// Threads of the process now.
std::size_t processThreads();

}  // namespace scenario
