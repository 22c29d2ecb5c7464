/*
 * Measures the process from inside: its heap through the allocator's own counters, its threads
 * through /proc. runWithoutThreadCaches replaces the running program with a fresh start of itself,
 * so it belongs ahead of any work that must not happen twice.
 */
#include "scenario/process_figures.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QXTOUCH_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QXTOUCH_SANITIZED_HEAP 1
#endif
#endif

#ifdef QXTOUCH_SANITIZED_HEAP
// The sanitizers' allocator interface (sanitizer/allocator_interface.h,
// which not every compiler installs).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace scenario {

std::size_t heapInUse() {
#ifdef QXTOUCH_SANITIZED_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

void runWithoutThreadCaches(char** argv) {
#ifndef QXTOUCH_SANITIZED_HEAP
    static const char off[] = "glibc.malloc.tcache_count=0";
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    // This test ends the restarts: the program that execv started finds the setting and returns
    // here.
    if (tunables != nullptr && std::strstr(tunables, off) != nullptr) return;
    const std::string set = tunables != nullptr && *tunables != '\0' ? std::string(tunables) + ":" + off : off;
    if (setenv("GLIBC_TUNABLES", set.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
#else
    (void)argv;
#endif
}

std::size_t processThreads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // "Threads:" is 8 characters long, and std::stoul skips the blanks before the number.
        if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
    }
    return 0;
}

}  // namespace scenario
