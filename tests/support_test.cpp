// The lock, stopwatch, handle and thread classes.
#include "support/fifo.h"
#include "support/flat_set.h"
#include "support/guard_lock.h"
#include "support/handle.h"
#include "support/kept_at_exit.h"
#include "support/stopwatch.h"
#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::FailingAllocations;
using qxtest::HeldElsewhere;
using qxtest::obtainableElsewhere;
using Clock = std::chrono::steady_clock;

// A lockable that only counts, to see what a holder asks of it.
class CountingGuard final : public CQXGuardLock::CQXGuardBase {
public:
    // The answer is fixed at construction, so one guard stands for either a free lock or one that
    // cannot be had.
    explicit CountingGuard(bool grantsLock) : grants(grantsLock) {}
    bool lock(std::uint32_t timeout) override {
        // Keeps the timeouts in order of the calls, which shows both how often lock was called and
        // with what.
        timeouts.push_back(timeout);
        return grants;
    }
    bool unlock() override {
        ++unlocks;
        return true;
    }
    const bool grants;
    std::vector<std::uint32_t> timeouts;
    int unlocks = 0;
};

// The holder must pass its timeout on unchanged, ask once, and remember the answer until its
// destructor runs.
TEST(GuardLockHolderTest, UnlocksOnlyALockThatItObtained) {
    for (const bool grants : {true, false}) {
        CountingGuard guard(grants);
        {
            // The inner scope ends the holder's life before the counts are checked, since the
            // unlock happens in its destructor.
            const CQXGuardLock holder(guard, 50);
            EXPECT_EQ(holder.isObtained(), grants);
            EXPECT_EQ(guard.unlocks, 0);
        }
        EXPECT_EQ(guard.timeouts, std::vector<std::uint32_t>{50});
        EXPECT_EQ(guard.unlocks, grants ? 1 : 0) << "lock granted: " << grants;
    }
}

// A spinning holder tries without waiting the number of times it is given,
// then once with its timeout; the first try that obtains the lock ends it.
TEST(GuardLockHolderTest, SpinsThenWaitsAsItsTimeoutSays) {
    CountingGuard refusing(false);
    {
        const CQXGuardLock holder(refusing, 3, 50);
        EXPECT_FALSE(holder.isObtained());
    }
    EXPECT_EQ(refusing.timeouts, (std::vector<std::uint32_t>{0, 0, 0, 50}));
    EXPECT_EQ(refusing.unlocks, 0);

    CountingGuard granting(true);
    {
        const CQXGuardLock holder(granting, 3, os::infinite);
        EXPECT_TRUE(holder.isObtained());
    }
    EXPECT_EQ(granting.timeouts, std::vector<std::uint32_t>{0});
    EXPECT_EQ(granting.unlocks, 1);
}

class GuardLockTest : public DesktopTest {
protected:
    // A new lock for each test; the test classes derived from this fixture use it directly.
    CQXFastGuard guard;
};

TEST_F(GuardLockTest, InfiniteHolderOnAFreeLockObtainsItAndItsDestructorReleasesIt) {
    {
        const CQXGuardLock holder(guard, os::infinite);
        EXPECT_TRUE(holder.isObtained());
        // Asked from elsewhere because the owning thread would be granted the lock again and prove
        // nothing.
        EXPECT_FALSE(obtainableElsewhere(guard));
    }
    EXPECT_TRUE(obtainableElsewhere(guard, os::infinite));
}

// The lock counts its owner's calls: two locks and the nested holder make 3, the holder's end
// leaves 2, the first unlock leaves 1, so others are still kept out. The second unlock brings it
// to 0 and frees it.
TEST_F(GuardLockTest, OwningThreadLocksAgainAndMustUnlockAsOftenAsItLocked) {
    ASSERT_TRUE(guard.lock(os::infinite));
    ASSERT_TRUE(guard.lock(0));
    {
        const CQXGuardLock nested(guard, 50);
        EXPECT_TRUE(nested.isObtained());
    }
    EXPECT_TRUE(guard.unlock());
    EXPECT_FALSE(obtainableElsewhere(guard));
    EXPECT_TRUE(guard.unlock());
    EXPECT_TRUE(obtainableElsewhere(guard));
}

// A lock held by another thread for longer than the timeout.
struct HeldLockCase {
    std::uint32_t timeout;
    // The timed lock gives up once the elapsed time, rounded up to whole
    // milliseconds, reaches the timeout: at more than timeout - 1 ms.
    std::chrono::milliseconds atLeast;
};
void PrintTo(const HeldLockCase& c, std::ostream* out) { *out << "timeout " << c.timeout; }

class HeldLockTest : public GuardLockTest, public ::testing::WithParamInterface<HeldLockCase> {};

// A holder that timed out owns nothing. If its destructor unlocked anyway, it could free a lock
// that belongs to the other thread.
TEST_P(HeldLockTest, FailsAndItsHolderReleasesNothing) {
    HeldElsewhere other(guard);
    // Taken after the other thread has been set up, so its start does not count towards the wait.
    const auto begin = Clock::now();
    {
        const CQXGuardLock mine(guard, GetParam().timeout);
        EXPECT_FALSE(mine.isObtained());
        EXPECT_GE(Clock::now() - begin, GetParam().atLeast);
    }
    // The other thread still holds it, once and no more than once.
    EXPECT_FALSE(obtainableElsewhere(guard));
    // Tried on this thread as well, in case the failed attempt left it registered as an owner.
    EXPECT_FALSE(guard.lock(0));
    other.release();
    EXPECT_TRUE(obtainableElsewhere(guard));
    // The failed attempt must not have harmed the lock for this thread: once released, it can be
    // taken and given back as usual.
    EXPECT_TRUE(guard.lock(0));
    EXPECT_TRUE(guard.unlock());
}

INSTANTIATE_TEST_SUITE_P(Timeouts, HeldLockTest,
                         ::testing::Values(HeldLockCase{0, std::chrono::milliseconds(0)},
                                           HeldLockCase{1, std::chrono::milliseconds(0)},
                                           HeldLockCase{50, std::chrono::milliseconds(49)}),
                         [](const ::testing::TestParamInfo<HeldLockCase>& tested) {
                             return "Timeout" + std::to_string(tested.param.timeout);
                         });

// The main thread waits until the waiter says that it is about to lock, then releases. The 10
// second timeout is an upper bound for slow machines and not a time that the test normally spends.
TEST_F(GuardLockTest, TimedLockObtainsALockReleasedWithinItsTimeout) {
    // The release comes while the waiter polls or, rarely, just before its
    // first attempt; either way the lock is free long before the timeout.
    HeldElsewhere other(guard);
    std::mutex mutex;
    std::condition_variable changed;
    bool trying = false;
    bool obtained = false;
    std::thread waiter([&] {
        {
            // The flag is set under the mutex that the main thread waits with, so the notification
            // cannot fall between its check and its sleep.
            const std::lock_guard<std::mutex> lock(mutex);
            trying = true;
        }
        changed.notify_all();
        const CQXGuardLock mine(guard, 10000);
        // A plain bool is enough, because the main thread reads it after join, which orders the
        // two accesses.
        obtained = mine.isObtained();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return trying; });
    }
    other.release();
    // When the thread has ended, its holder is gone too, so the lock must be free again in the
    // last check.
    waiter.join();
    EXPECT_TRUE(obtained);
    EXPECT_TRUE(obtainableElsewhere(guard));
}

TEST_F(GuardLockTest, WithoutPerformanceCounterTheStopwatchReadsZeroAndATimedLockStillGivesUp) {
    // Each call of the counter fails until disarm, both the reading of the frequency and the later
    // readings.
    desktop.arm(sim::Fault::performanceCounter, sim::everyCall);
    const CQXStopwatch stopwatch;
    // A frequency of 0 marks a missing counter. The elapsed time must then be given as 0 without
    // dividing by it.
    EXPECT_EQ(stopwatch.frequency, 0);
    EXPECT_EQ(stopwatch.startCount, 0);
    EXPECT_EQ(stopwatch.elapsed(), 0u);

    {
        const CQXGuardLock free(guard, 50);
        EXPECT_TRUE(free.isObtained());
    }
    HeldElsewhere other(guard);
    const auto begin = Clock::now();
    {
        // With a stopwatch stuck at 0 the elapsed time never reaches 50, so the timed lock needs
        // another way to notice that its time is up, or this line would hang.
        const CQXGuardLock mine(guard, 50);
        EXPECT_FALSE(mine.isObtained());
    }
    // Measured with the standard clock, as the stopwatch reads zero here. Giving up at once would
    // be as wrong as waiting forever.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(49));
    EXPECT_FALSE(obtainableElsewhere(guard));
    other.release();
    // A fault armed for every call does not run out by itself.
    desktop.disarm(sim::Fault::performanceCounter);
}

using StopwatchTest = DesktopTest;

TEST_F(StopwatchTest, NeverRunsBackwards) {
    const CQXStopwatch stopwatch;
    // A stopwatch without a counter reads 0 throughout and would pass the loop below without
    // testing anything.
    ASSERT_NE(stopwatch.frequency, 0);
    ASSERT_NE(stopwatch.startCount, 0);
    std::uint64_t previous = stopwatch.elapsed();
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t now = stopwatch.elapsed();
        // Equal readings are allowed, since two calls can fall within the same unit of time. The
        // assertion stops at the first step backwards and does not report thousands.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// ------------------------------------------------------------------ handles

std::uint32_t returnAtOnce(void*) { return 0; }

// A kernel handle of the simulated desktop: the handle of a thread that has
// ended or is about to.
os::KernelHandle endedThreadHandle() {
    std::uint32_t id = 0;
    // A thread's handle stays open after the thread has ended, until it is closed. That makes it a
    // cheap real handle for counting.
    return os::createThread(nullptr, 0, &returnAtOnce, nullptr, 0, &id);
}

class HandleTest : public DesktopTest {
protected:
    void TearDown() override {
        // The threads behind the test handles may still be running when a test body ends, so they
        // are awaited before the base class takes its part of the fixture down.
        EXPECT_TRUE(desktop.waitUntilIdle());
        DesktopTest::TearDown();
    }
};

// Two values mean no handle: a new object holds the invalid value, while a failed thread creation
// yields null. Both have to be refused, and a test for just one of them would let the other
// through.
TEST_F(HandleTest, ValidOnlyForAHandleThatIsNeitherNullNorInvalid) {
    CQXHandle handle;
    EXPECT_EQ(handle.get(), os::invalidHandleValue);
    EXPECT_FALSE(handle.isValid());
    handle.attach(os::nullHandle);
    EXPECT_FALSE(handle.isValid());
    const os::KernelHandle real = endedThreadHandle();
    ASSERT_NE(real, os::nullHandle);
    handle.attach(real);
    EXPECT_TRUE(handle.isValid());
    handle.attach(os::invalidHandleValue);
    EXPECT_FALSE(handle.isValid());
}

// Closing the old value before storing the new one would, for the same value, leave the object
// with a handle that is closed already. One open handle more than before shows that this did not
// happen.
TEST_F(HandleTest, AttachingTheHeldValueAgainKeepsItOpen) {
    const std::size_t before = desktop.openKernelHandles();
    CQXHandle handle;
    const os::KernelHandle real = endedThreadHandle();
    handle.attach(real);
    handle.attach(real);
    EXPECT_EQ(handle.get(), real);
    EXPECT_EQ(desktop.openKernelHandles(), before + 1);
}

// The number of open handles goes from two above the start to one above it, so exactly one was
// closed.
TEST_F(HandleTest, AttachingAnotherValueClosesTheOldOne) {
    const std::size_t before = desktop.openKernelHandles();
    CQXHandle handle;
    const os::KernelHandle first = endedThreadHandle();
    const os::KernelHandle second = endedThreadHandle();
    handle.attach(first);
    EXPECT_EQ(desktop.openKernelHandles(), before + 2);
    handle.attach(second);
    EXPECT_EQ(handle.get(), second);
    EXPECT_EQ(desktop.openKernelHandles(), before + 1);
    // The old value is closed already: closing it again is refused.
    EXPECT_FALSE(os::closeHandle(first));
}

// Closing sets the value back to invalid, which is what turns the second close and the destructor
// into no-ops. On a real system a closed handle's number can be given out again, and a second
// close could hit a stranger's handle.
TEST_F(HandleTest, ClosingTwiceClosesOnceAndTheDestructorClosesNothingMore) {
    const std::size_t before = desktop.openKernelHandles();
    {
        CQXHandle handle;
        handle.attach(endedThreadHandle());
        handle.close();
        EXPECT_EQ(handle.get(), os::invalidHandleValue);
        EXPECT_EQ(desktop.openKernelHandles(), before);
        handle.close();
        EXPECT_EQ(handle.get(), os::invalidHandleValue);
    }
    EXPECT_EQ(desktop.openKernelHandles(), before);
}

TEST_F(HandleTest, DestructorClosesTheHandle) {
    const std::size_t before = desktop.openKernelHandles();
    {
        CQXHandle handle;
        handle.attach(endedThreadHandle());
        EXPECT_EQ(desktop.openKernelHandles(), before + 1);
    }
    EXPECT_EQ(desktop.openKernelHandles(), before);
}

// ------------------------------------------------------------------ threads

// A thread routine that runs until the test lets it go.
class Gate {
public:
    Gate() = default;
    // Never leaves the routine waiting on a gate that is gone.
    ~Gate() {
        // The order matters. The release lets a waiting routine go on, and one that has not begun
        // yet will find the gate open. The wait for its end returns at once if it has not started,
        // so the last step waits for the threads themselves; until then a routine may still touch
        // the mutex and the flags.
        release();
        waitFinished();
        sim::desktop().waitUntilIdle();
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // Static, because a thread routine is a plain function that gets its object through the
    // untyped parameter. The gate must outlive it.
    static std::uint32_t routine(void* parameter) {
        auto& gate = *static_cast<Gate*>(parameter);
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.started = true;
        gate.changed.notify_all();
        // The wait gives up the mutex while it sleeps, so the other methods can get in. With the
        // condition checked first, a release that came before the thread started is not missed.
        gate.changed.wait(lock, [&] { return gate.released; });
        gate.finished = true;
        gate.changed.notify_all();
        return 0;
    }

    // Needed before a test claims that the thread is running: a successful start does not mean
    // that the routine has been entered.
    void waitStarted() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return started; });
    }
    // May be called more than once; the tests call it, and the destructor calls it again.
    void release() {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    void waitFinished() {
        std::unique_lock<std::mutex> lock(mutex);
        // A gate whose routine has not been entered does not block the caller. A test that wants
        // the real end has to call waitStarted first.
        changed.wait(lock, [this] { return finished || !started; });
    }
    bool isFinished() {
        const std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }

private:
    std::mutex mutex;
    // One condition variable serves waiters with different conditions, so the notifications go to
    // all of them. Waking a single one could pick a thread whose condition is still false.
    std::condition_variable changed;
    // The three flags are guarded by the mutex and are never set back, so a gate serves one run of
    // its routine.
    bool started = false;
    bool released = false;
    bool finished = false;
};

using ThreadTest = HandleTest;

// Waiting without limit on nothing would hang the caller, so a missing handle must give false at
// once even with an infinite timeout.
TEST_F(ThreadTest, ObjectsThatNeverHeldAThreadDoNotWait) {
    CQXSyncObjectHandle object;
    EXPECT_FALSE(object.wait(os::infinite));
    CQXThread thread;
    EXPECT_EQ(thread.id(), 0u);
    EXPECT_FALSE(thread.wait(os::infinite));
    EXPECT_FALSE(thread.wait(0));
}

// The earlier thread is given up before the missing routine is noticed, so a failed start leaves
// an empty object and not the old thread.
TEST_F(ThreadTest, StartWithoutRoutineFailsAndStillClosesTheEarlierThread) {
    const std::size_t before = desktop.openKernelHandles();
    CQXThread thread;
    ASSERT_TRUE(thread.start(&returnAtOnce, nullptr));
    ASSERT_TRUE(thread.wait(os::infinite));
    // The thread has ended, but waiting does not close its handle.
    EXPECT_EQ(desktop.openKernelHandles(), before + 1);

    EXPECT_FALSE(thread.start(nullptr, nullptr));
    EXPECT_FALSE(thread.isValid());
    EXPECT_EQ(thread.id(), 0u);
    EXPECT_FALSE(thread.wait(os::infinite));
    EXPECT_EQ(desktop.openKernelHandles(), before);
}

TEST_F(ThreadTest, FailedCreationLeavesANullHandleThatIsNotWaitedOn) {
    const std::size_t before = desktop.openKernelHandles();
    desktop.arm(sim::Fault::createThread);
    CQXThread thread;
    EXPECT_FALSE(thread.start(&returnAtOnce, nullptr));
    // The failure leaves null and not the invalid value of a new object. The wait below must treat
    // both alike and return without waiting.
    EXPECT_EQ(thread.get(), os::nullHandle);
    EXPECT_EQ(thread.id(), 0u);
    EXPECT_FALSE(thread.wait(os::infinite));
    EXPECT_EQ(desktop.openKernelHandles(), before);
}

// An ended thread stays signalled: a successful wait uses nothing up, unlike one on an event that
// resets itself. The handle stays valid as well.
TEST_F(ThreadTest, EndedThreadIsSignalledOnEveryWait) {
    CQXThread thread;
    ASSERT_TRUE(thread.start(&returnAtOnce, nullptr));
    EXPECT_NE(thread.id(), 0u);
    EXPECT_TRUE(thread.wait(os::infinite));
    EXPECT_TRUE(thread.wait(os::infinite));
    EXPECT_TRUE(thread.wait(0));
    EXPECT_TRUE(thread.wait(50));
    EXPECT_TRUE(thread.isValid());
}

// The routine is held at its gate, so it cannot end early and turn the two timeouts into
// successes. Zero just asks, 20 waits a little; both must give false.
TEST_F(ThreadTest, FiniteWaitOnARunningThreadTimesOut) {
    Gate gate;
    CQXThread thread;
    ASSERT_TRUE(thread.start(&Gate::routine, &gate));
    gate.waitStarted();
    EXPECT_FALSE(thread.wait(0));
    EXPECT_FALSE(thread.wait(20));
    gate.release();
    EXPECT_TRUE(thread.wait(os::infinite));
}

TEST_F(ThreadTest, SecondStartClosesTheFirstHandleAndLeavesThatThreadRunning) {
    const std::size_t before = desktop.openKernelHandles();
    // The gates are declared before the thread object and so outlive it. Their destructors let the
    // routines finish even if an assertion leaves the test early.
    Gate first;
    Gate second;
    CQXThread thread;
    ASSERT_TRUE(thread.start(&Gate::routine, &first));
    first.waitStarted();
    // Read now, because the second start replaces it. The first thread is still alive at the
    // comparison, so its id cannot have been given out again.
    const std::uint32_t firstId = thread.id();

    ASSERT_TRUE(thread.start(&Gate::routine, &second));
    second.waitStarted();
    // Both threads run; only the second one's handle is open.
    EXPECT_NE(thread.id(), firstId);
    EXPECT_EQ(desktop.openKernelHandles(), before + 1);

    EXPECT_FALSE(first.isFinished());
    first.release();
    // The first thread has to be finished before the next check: a wait that still followed it
    // would then succeed and be caught.
    first.waitFinished();
    // The object follows the second thread only.
    EXPECT_FALSE(thread.wait(0));
    second.release();
    EXPECT_TRUE(thread.wait(os::infinite));
}

// The object owns the handle and not the thread. Its destructor neither waits nor stops anything,
// so the gate handed to the routine has to live on outside the inner scope.
TEST_F(ThreadTest, DestroyingTheObjectClosesTheHandleAndLeavesTheThreadRunning) {
    const std::size_t before = desktop.openKernelHandles();
    Gate gate;
    {
        CQXThread thread;
        ASSERT_TRUE(thread.start(&Gate::routine, &gate));
        gate.waitStarted();
    }
    EXPECT_EQ(desktop.openKernelHandles(), before);
    EXPECT_FALSE(gate.isFinished());
    gate.release();
    gate.waitFinished();
    EXPECT_TRUE(desktop.waitUntilIdle());
}

// ------------------------------------------------------ objects kept at exit

// Counts its destructions into a counter of the test.
class DestructionProbe {
public:
    // Holds a reference, so the counter must outlive the probe. It is declared outside the scope
    // in which the probe is destroyed.
    explicit DestructionProbe(int& counter) : destroyed(counter) {}
    ~DestructionProbe() { ++destroyed; }
    DestructionProbe(const DestructionProbe&) = delete;
    DestructionProbe& operator=(const DestructionProbe&) = delete;

private:
    int& destroyed;
};

struct KeptAtExitCase {
    const char* what;
    bool processExiting;
    int destructions;
};

class KeptAtExitTest : public DesktopTest, public ::testing::WithParamInterface<KeptAtExitCase> {};

TEST_P(KeptAtExitTest, DestroysItsObjectOnlyWhileTheProcessGoesOn) {
    const KeptAtExitCase& c = GetParam();
    int destroyed = 0;
    {
        // The argument goes through to the probe's constructor as a reference; a copy on the way
        // would leave the test's own counter at 0.
        const TQXKeptAtExit<DestructionProbe> kept(destroyed);
        EXPECT_EQ(destroyed, 0);
        // Set after the object was made, because the state at its destruction is what decides.
        // During process exit the probe is deliberately left undestroyed, so the count stays 0.
        desktop.setDllShutdownInProgress(c.processExiting);
    }
    // Put back before the check, so the simulated exit does not reach into the rest of the run.
    desktop.setDllShutdownInProgress(false);
    EXPECT_EQ(destroyed, c.destructions);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptAtExitTest,
                         ::testing::Values(KeptAtExitCase{"unload", false, 1}, KeptAtExitCase{"process exit", true, 0}),
                         qxtest::nameFromWhat<KeptAtExitCase>);

// ----------------------------------------------------------------- queue

TouchPoint numbered(std::size_t i) { return TouchPoint{static_cast<std::int32_t>(i), 0, 0, 1, TOUCH_MOVE, 0}; }

struct EmptyingCase {
    const char* what;
    // Chosen around the reserve of 256 records: 200 stays below it, 257 is one above, 100000 is
    // far above.
    std::size_t pushed;
    bool byClear;  // emptied by clear(), otherwise by taking every record
    // It is 256 in each of the cases, also after 200 records, so emptying leaves room for the full
    // reserve.
    std::size_t capacityAfter;
};

void PrintTo(const EmptyingCase& c, std::ostream* out) { *out << c.what; }

class FifoEmptyingTest : public ::testing::TestWithParam<EmptyingCase> {};

// A client that stalled and then fetched everything must not keep the
// stall's storage for the rest of its window's life.
TEST_P(FifoEmptyingTest, KeepsOnlyTheReserve) {
    const EmptyingCase& c = GetParam();
    TQXFifo<TouchPoint> fifo;
    for (std::size_t i = 0; i < c.pushed; ++i) fifo.push_back(numbered(i));
    if (c.byClear) {
        fifo.clear();
    } else {
        // Takes blocks of up to 1000 records and a smaller last one: 200 records go in a single
        // block. The loop's step runs after the body, so it subtracts the same amount that was
        // just removed.
        for (std::size_t left = c.pushed; left != 0; left -= std::min<std::size_t>(left, 1000)) {
            // The records are numbered from 0, so the front one carries the count of those already
            // taken. This catches lost or reordered records.
            EXPECT_EQ(fifo[0].x, static_cast<std::int32_t>(c.pushed - left));
            fifo.popFront(std::min<std::size_t>(left, 1000));
        }
    }
    EXPECT_TRUE(fifo.empty());
    EXPECT_EQ(fifo.capacity(), c.capacityAfter);
    // The reserve takes a refill of its size without allocating.
    const FailingAllocations noMemory(1000);
    for (std::size_t i = 0; i < 256; ++i) fifo.push_back(numbered(i));
    EXPECT_EQ(noMemory.refused(), 0);
    EXPECT_EQ(fifo.size(), 256u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FifoEmptyingTest,
                         ::testing::Values(EmptyingCase{"grown far and fetched", 100000, false, 256},
                                           EmptyingCase{"grown far and discarded", 100000, true, 256},
                                           EmptyingCase{"grown to the reserve and fetched", 200, false, 256},
                                           EmptyingCase{"one past the reserve and discarded", 257, true, 256}),
                         qxtest::nameFromWhat<EmptyingCase>);

// Told the time, an emptied queue keeps what it held at most in about the
// last second: a client that takes its records in batches finds room for
// the next batch, and a stall's storage goes once the stall is over a
// second old.
struct TimedEmptyingStep {
    std::size_t pushed;
    std::uint32_t emptiedAt;  // tick of the fetch that empties it
    std::size_t keptAtLeast;
    std::size_t keptAtMost;
};

struct TimedEmptyingCase {
    const char* what;
    std::vector<TimedEmptyingStep> steps;
};

void PrintTo(const TimedEmptyingCase& c, std::ostream* out) { *out << c.what; }

class FifoTimedEmptyingTest : public ::testing::TestWithParam<TimedEmptyingCase> {};

TEST_P(FifoTimedEmptyingTest, KeepsTheLastSecondsMost) {
    TQXFifo<TouchPoint> fifo;
    for (const TimedEmptyingStep& step : GetParam().steps) {
        SCOPED_TRACE("emptied at " + std::to_string(step.emptiedAt));
        for (std::size_t i = 0; i < step.pushed; ++i) fifo.push_back(numbered(i));
        fifo.popFront(step.pushed, step.emptiedAt);
        EXPECT_TRUE(fifo.empty());
        EXPECT_GE(fifo.capacity(), step.keptAtLeast);
        EXPECT_LE(fifo.capacity(), step.keptAtMost);
    }
    // What it kept takes a refill of that size without allocating.
    const std::size_t refill = GetParam().steps.back().keptAtLeast;
    const FailingAllocations noMemory(1000);
    for (std::size_t i = 0; i < refill; ++i) fifo.push_back(numbered(i));
    EXPECT_EQ(noMemory.refused(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FifoTimedEmptyingTest,
    ::testing::Values(
        TimedEmptyingCase{"batches of 960 taken every 16 ms",
                          {{960, 5000, 960, 1024}, {960, 5016, 960, 1024}, {960, 6100, 960, 1024}}},
        TimedEmptyingCase{"a stall given back a second after it ends",
                          {{100000, 5000, 100000, 131072}, {10, 5500, 100000, 131072}, {10, 6100, 256, 256}}},
        TimedEmptyingCase{"a queue within the reserve keeps what it has", {{10, 5000, 10, 256}, {10, 7000, 10, 256}}}),
    qxtest::nameFromWhat<TimedEmptyingCase>);

// Storage is given back when the queue becomes empty, not while a record is left. The one that
// remains is the last pushed, number 99999.
TEST(FifoTest, QueueThatIsNotEmptyKeepsItsStorage) {
    TQXFifo<TouchPoint> fifo;
    for (std::size_t i = 0; i < 100000; ++i) fifo.push_back(numbered(i));
    const std::size_t grown = fifo.capacity();
    fifo.popFront(99999);
    EXPECT_EQ(fifo.capacity(), grown);
    ASSERT_EQ(fifo.size(), 1u);
    EXPECT_EQ(fifo[0].x, 99999);
}

// A record appended in place starts empty and takes its place after the
// records queued, also where taken records are squeezed out to make room.
TEST(FifoTest, AppendedRecordStartsEmptyAndComesLast) {
    TQXFifo<TouchPoint> fifo;
    for (std::size_t i = 0; i < 4; ++i) fifo.push_back(numbered(i));
    ASSERT_EQ(fifo.capacity(), 4u);
    fifo.popFront(2);
    TouchPoint& record = fifo.append();
    EXPECT_EQ(record.x, 0);
    EXPECT_EQ(record.state, 0);
    record.x = 77;
    EXPECT_EQ(fifo.capacity(), 4u) << "squeezed, not grown";
    std::vector<std::int32_t> held;
    for (const TouchPoint& r : fifo) held.push_back(r.x);
    EXPECT_EQ(held, (std::vector<std::int32_t>{2, 3, 77}));
}

// Shrinking to the reserve needs a new block. If that is refused, clear must still empty the queue
// and must not let the failure out; it ends with no storage, and the next push allocates again.
TEST(FifoTest, WithoutMemoryForTheReserveEmptyingStillSucceeds) {
    TQXFifo<TouchPoint> fifo;
    for (std::size_t i = 0; i < 1000; ++i) fifo.push_back(numbered(i));
    int refused = 0;
    {
        const FailingAllocations noMemory(1);
        fifo.clear();
        // Copied out because the counter goes with the scope, which has to end before the later
        // push needs memory. The value 1 proves that the refusal really took place.
        refused = noMemory.refused();
    }
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(fifo.empty());
    EXPECT_EQ(fifo.capacity(), 0u);
    fifo.push_back(numbered(7));
    ASSERT_EQ(fifo.size(), 1u);
    EXPECT_EQ(fifo[0].x, 7);
}

// The set looks first where the last insert went; whether that guess holds
// or not, every insert lands in its ordered place, once.
struct FlatSetCase {
    const char* what;
    std::vector<int> inserted;
    // Runs parallel to inserted: true where the value was new, false where it was there already.
    std::vector<bool> added;  // what each insert answered
    std::vector<int> held;
};

class FlatSetTest : public ::testing::TestWithParam<FlatSetCase> {};

// The answers and the contents are checked separately, since a set could report a duplicate
// correctly and still store it twice, or the reverse.
TEST_P(FlatSetTest, HoldsEachValueOnceInAscendingOrder) {
    const FlatSetCase& c = GetParam();
    TQXFlatSet<int> set;
    std::vector<bool> added;
    for (int v : c.inserted) added.push_back(set.insert(v));
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), c.held);
}

// In the third case, 5 goes between 2 and 8, then 4 belongs just before the last insert and 6 just
// after it, the second 5 is a duplicate, and 9 and 1 belong at the two ends. The inputs thus meet
// the remembered place from both sides and from afar.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlatSetTest,
    ::testing::Values(
        FlatSetCase{"ascending_twice", {1, 3, 5, 1, 3, 5}, {true, true, true, false, false, false}, {1, 3, 5}},
        FlatSetCase{"descending", {5, 3, 1}, {true, true, true}, {1, 3, 5}},
        FlatSetCase{"between_the_guess_and_its_neighbours",
                    {2, 8, 5, 4, 6, 5, 9, 1},
                    {true, true, true, true, true, false, true, true},
                    {1, 2, 4, 5, 6, 8, 9}},
        FlatSetCase{"same_value_again", {4, 4, 4}, {true, false, false}, {4}},
        FlatSetCase{
            "ascending_then_a_smaller_one", {1, 3, 5, 3, 0, 5}, {true, true, true, false, true, false}, {0, 1, 3, 5}}),
    qxtest::nameFromWhat<FlatSetCase>);

// After 1, 2 and 3 the last insert was at index 2, a place that no longer exists once the set is
// cleared. Reading there would go past the end, so the guess has to be checked against the current
// size.
TEST(FlatSetTest, GuessBeyondAnEmptiedSetStillPlacesTheValue) {
    TQXFlatSet<int> set;
    for (int v : {1, 2, 3}) set.insert(v);
    set.clear();
    EXPECT_TRUE(set.insert(2));
    // Empties the set a second time, now through erase, with a remembered place again. The 6 then
    // has to go in front of the 7 that was inserted last.
    set.erase(2);
    EXPECT_TRUE(set.insert(7));
    EXPECT_TRUE(set.insert(6));
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{6, 7}));
}

}  // namespace
