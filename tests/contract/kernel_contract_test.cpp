// Threads, waits, critical sections and clocks, as the library relies on them.
#include "contract_fixture.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>

namespace {

using contract::ContractTest;

// Runs a std::function on a thread of the seam; the function must outlive the thread.
std::uint32_t runBody(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return 0;
}

// Takes ownership of a function allocated with new and destroys it, captures included, when the
// thread's routine returns. It suits a thread that nobody waits for through its handle, whereas
// runBody borrows a function the caller keeps.
std::uint32_t runOwnedBody(void* body) {
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
    (*owned)();
    return 0;
}

// Only the address of body is handed over, so the caller must keep it alive until the thread has
// ended. The non-const reference keeps a temporary from being passed by mistake.
os::KernelHandle startThread(std::function<void()>& body, std::uint32_t* threadId = nullptr) {
    return os::createThread(nullptr, 0, runBody, &body, 0, threadId);
}

// tryEnterCriticalSection on another thread; leaves again what it obtained.
bool tryEnterFromAnotherThread(os::CriticalSection* section) {
    // Another thread is needed because the owner's own try succeeds. runOnThread waits for the
    // thread's end, so the result is final when it is read here.
    bool obtained = false;
    contract::runOnThread([&] {
        obtained = os::tryEnterCriticalSection(section);
        if (obtained) os::leaveCriticalSection(section);
    });
    return obtained;
}

using CriticalSectionTest = ContractTest;

TEST_F(CriticalSectionTest, OwnerMayEnterAgainAndMustLeaveAsOften) {
    os::CriticalSection section;
    os::initializeCriticalSection(&section);
    os::enterCriticalSection(&section);
    os::enterCriticalSection(&section);
    // A successful try counts as an entry like the others: the depth is now 3, two leaves bring it
    // to 1, and the third frees the section.
    EXPECT_TRUE(os::tryEnterCriticalSection(&section));

    os::leaveCriticalSection(&section);
    os::leaveCriticalSection(&section);
    EXPECT_FALSE(tryEnterFromAnotherThread(&section)) << "still held once";
    os::leaveCriticalSection(&section);
    EXPECT_TRUE(tryEnterFromAnotherThread(&section));
    os::deleteCriticalSection(&section);
}

TEST_F(CriticalSectionTest, TryEnterFromAnotherThreadFailsWhileHeldAndSucceedsAfterRelease) {
    os::CriticalSection section;
    os::initializeCriticalSection(&section);
    // This try before anything is held shows that the failure below comes from the hold alone.
    EXPECT_TRUE(tryEnterFromAnotherThread(&section));

    os::enterCriticalSection(&section);
    EXPECT_FALSE(tryEnterFromAnotherThread(&section));
    os::leaveCriticalSection(&section);

    EXPECT_TRUE(tryEnterFromAnotherThread(&section));
    os::deleteCriticalSection(&section);
}

using ThreadTest = ContractTest;

TEST_F(ThreadTest, RunsTheRoutineWithItsParameterOnTheReportedThread) {
    std::uint32_t seenId = 0;
    std::function<void()> body = [&] { seenId = os::getCurrentThreadId(); };
    std::uint32_t threadId = 0;
    os::KernelHandle thread = startThread(body, &threadId);
    ASSERT_NE(os::handleValue(thread), 0u);
    // The wait must come before seenId is read, as the thread writes it without a lock.
    ASSERT_EQ(os::waitForSingleObject(thread, os::infinite), 0u);

    EXPECT_NE(threadId, 0u);
    EXPECT_EQ(seenId, threadId);
    EXPECT_NE(threadId, os::getCurrentThreadId());
    EXPECT_EQ(os::getCurrentThreadId(), os::getCurrentThreadId());
    EXPECT_TRUE(os::closeHandle(thread));
}

TEST_F(ThreadTest, WaitOnAnEndedThreadReturnsAtOnceEveryTime) {
    std::function<void()> body = [] {};
    os::KernelHandle thread = startThread(body);
    ASSERT_EQ(os::waitForSingleObject(thread, os::infinite), 0u);
    for (int i = 0; i < 3; ++i) {
        // A thread that has ended stays signalled and a wait does not use the signal up, so
        // polling and endless waits both return 0, WAIT_OBJECT_0.
        EXPECT_EQ(os::waitForSingleObject(thread, 0), 0u);
        EXPECT_EQ(os::waitForSingleObject(thread, os::infinite), 0u);
    }
    EXPECT_TRUE(os::closeHandle(thread));
}

TEST_F(ThreadTest, FiniteWaitOnARunningThreadTimesOut) {
    os::CriticalSection gate;
    os::initializeCriticalSection(&gate);
    // The gate is taken before the thread starts; otherwise the thread could run through and end
    // before the timed waits.
    os::enterCriticalSection(&gate);
    // The thread runs until the test lets it through the gate.
    std::function<void()> body = [&gate] {
        os::enterCriticalSection(&gate);
        os::leaveCriticalSection(&gate);
    };
    os::KernelHandle thread = startThread(body);

    // 0x102 is WAIT_TIMEOUT. A timeout of 0 only polls, while 30 waits that many milliseconds.
    EXPECT_EQ(os::waitForSingleObject(thread, 0), 0x102u);
    EXPECT_EQ(os::waitForSingleObject(thread, 30), 0x102u);

    // Opening the gate has to precede the endless wait, which would otherwise never return. The
    // section is deleted only after the thread has finished with it.
    os::leaveCriticalSection(&gate);
    EXPECT_EQ(os::waitForSingleObject(thread, os::infinite), 0u);
    os::closeHandle(thread);
    os::deleteCriticalSection(&gate);
}

TEST_F(ThreadTest, ClosedHandleCanNeitherBeWaitedOnNorClosedAgain) {
    std::function<void()> body = [] {};
    os::KernelHandle thread = startThread(body);
    ASSERT_EQ(os::waitForSingleObject(thread, os::infinite), 0u);
    ASSERT_TRUE(os::closeHandle(thread));

    os::setLastError(0);
    // 0xFFFFFFFF is WAIT_FAILED and 6 is ERROR_INVALID_HANDLE. The last error is cleared again
    // before closeHandle, so the second 6 cannot be left over from the wait.
    EXPECT_EQ(os::waitForSingleObject(thread, 0), 0xFFFFFFFFu);
    EXPECT_EQ(os::getLastError(), 6u);
    os::setLastError(0);
    EXPECT_FALSE(os::closeHandle(thread));
    EXPECT_EQ(os::getLastError(), 6u);
}

TEST_F(ThreadTest, ClosingTheHandleLeavesTheThreadRunning) {
    os::CriticalSection gate;
    os::initializeCriticalSection(&gate);
    os::enterCriticalSection(&gate);
    // Nothing is left to wait on once the handle is closed, so the thread owns
    // what it runs and reports its end through a future.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> ended = finished->get_future();
    // The promise is captured by value through its shared pointer, so it lives as long as the
    // thread needs it. The gate is captured by reference and must outlast its use there.
    auto* body = new std::function<void()>([&gate, finished] {
        os::enterCriticalSection(&gate);
        os::leaveCriticalSection(&gate);
        // Reported after leaving the gate, so that once the future is ready the thread no longer
        // touches the section and the test may delete it.
        finished->set_value();
    });
    os::KernelHandle thread = os::createThread(nullptr, 0, runOwnedBody, body, 0, nullptr);
    ASSERT_TRUE(os::closeHandle(thread));

    // The thread runs on to its end after its only handle is gone.
    os::leaveCriticalSection(&gate);
    ended.wait();
    os::deleteCriticalSection(&gate);
}

using ClockTest = ContractTest;

TEST_F(ClockTest, TickCountAndPerformanceCounterNeverRunBackwards) {
    std::int64_t frequency = 0;
    ASSERT_TRUE(os::queryPerformanceFrequency(&frequency));
    ASSERT_GT(frequency, 0);

    std::uint32_t lastTick = os::getTickCount();
    std::int64_t lastCount = 0;
    ASSERT_TRUE(os::queryPerformanceCounter(&lastCount));
    for (int i = 0; i < 20000; ++i) {
        std::int64_t count = 0;
        ASSERT_TRUE(os::queryPerformanceCounter(&count));
        // Equal readings are allowed, since two calls can fall within one count.
        ASSERT_GE(count, lastCount);
        lastCount = count;
        // The tick count wraps at 32 bits: from 0xFFFFFFFE to 3 the difference is 5, still a step
        // forward.
        std::uint32_t tick = os::getTickCount();
        // Differences modulo 2^32, as the library takes them: a step back
        // shows as a negative difference.
        ASSERT_GE(static_cast<std::int32_t>(tick - lastTick), 0);
        lastTick = tick;
        // Every thousandth round offers the rest of the time slice to other threads, so the
        // readings also span such switches.
        if (i % 1000 == 0) os::sleep(0);
    }
    std::int64_t again = 0;
    ASSERT_TRUE(os::queryPerformanceFrequency(&again));
    EXPECT_EQ(again, frequency);
}

}  // namespace
