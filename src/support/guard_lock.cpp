#include "support/guard_lock.h"

#include "support/stopwatch.h"

CQXGuardLock::CQXGuardLock(CQXGuardBase& base_, std::uint32_t timeout) : base(&base_), obtained(false) {
    obtained = base->lock(timeout);
}

namespace {

void spinPause() noexcept {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

CQXGuardLock::CQXGuardLock(CQXGuardBase& base_, std::uint32_t spins, std::uint32_t timeout)
    : base(&base_), obtained(false) {
    for (std::uint32_t i = 0; i < spins && !obtained; ++i) {
        obtained = base->lock(0);
        if (!obtained) {
            spinPause();
        }
    }
    if (!obtained) {
        obtained = base->lock(timeout);
    }
}

CQXGuardLock::~CQXGuardLock() {
    if (obtained) {
        base->unlock();
        obtained = false;
    }
}

CQXFastGuard::CQXFastGuard() : criticalSection() { os::initializeCriticalSection(&criticalSection); }

CQXFastGuard::~CQXFastGuard() { os::deleteCriticalSection(&criticalSection); }

bool CQXFastGuard::lock(std::uint32_t timeout) {
    if (timeout == os::infinite) {
        os::enterCriticalSection(&criticalSection);
        return true;
    }
    if (timeout == 0) {
        return os::tryEnterCriticalSection(&criticalSection);
    }
    return timedLock(timeout);
}

bool CQXFastGuard::unlock() {
    os::leaveCriticalSection(&criticalSection);
    return true;
}

// A polling loop: the critical section has no timed wait of its own. The
// first attempt comes before any time is measured, and none is made once the
// time is up.
bool CQXFastGuard::timedLock(std::uint32_t timeout) {
    const CQXStopwatch stopwatch;
    // Without a performance counter the stopwatch reads 0 for ever, and the
    // loop would never give up; the tick count keeps the bound, at its
    // coarser resolution.
    const bool useTicks = !stopwatch.isRunning();
    const std::uint32_t startTick = useTicks ? os::getTickCount() : 0;
    for (;;) {
        if (os::tryEnterCriticalSection(&criticalSection)) {
            return true;
        }
        os::sleep(0);
        std::uint64_t elapsedMs;
        if (useTicks) {
            elapsedMs = static_cast<std::uint32_t>(os::getTickCount() - startTick);
        } else {
            const std::uint64_t ns = stopwatch.elapsed();
            elapsedMs = ns / 1000000u + (ns % 1000000u != 0 ? 1u : 0u);
        }
        if (elapsedMs >= timeout) {
            return false;
        }
    }
}
