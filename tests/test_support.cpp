/*
 * Replaces the global operator new and delete so that a test can make chosen allocations throw
 * std::bad_alloc, and implements the desktop fixture. The two failure classes only set counters at
 * file scope; operator new consults them, first the calling thread's own, then those shared
 * between threads, and goes on to malloc when neither refuses. The counters belong to no object,
 * so a second object of the same class on the same thread overwrites the settings of the first.
 */
#include "test_support.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>

// ---------------------------------------------------------------- allocation
namespace {
thread_local int allocationsToSkip = 0;
thread_local int allocationsToFail = 0;
thread_local int allocationsRefused = 0;

// Armed from one thread for all the others: the counters are shared.
std::atomic<bool> elsewhereArmed{false};
std::atomic<std::thread::id> elsewhereExempt{};
std::atomic<int> elsewhereToSkip{0};
std::atomic<int> elsewhereToFail{0};
std::atomic<int> elsewhereRefused{0};
std::atomic<ReportStage> elsewhereStage{ReportStage::none};
std::atomic<std::uint32_t> elsewhereContact{0};

// The default position, anyStage, matches wherever the thread is. Otherwise stage and contact must
// both agree: routingOf(2) leaves the routing of contact 1 alone.
bool inChosenStage() {
    const ReportStagePosition chosen{elsewhereStage.load(), elsewhereContact.load()};
    return chosen == qxtest::anyStage || reportStageOfThisThread() == chosen;
}

bool refuseElsewhere() {
    if (!elsewhereArmed.load() || std::this_thread::get_id() == elsewhereExempt.load()) return false;
    if (!inChosenStage()) return false;
    // A failed exchange reloads `skip`, so the loop retries with the current value. When other
    // threads have used up the last skip, this allocation goes on to the failures below.
    for (int skip = elsewhereToSkip.load(); skip > 0;) {
        if (elsewhereToSkip.compare_exchange_weak(skip, skip - 1)) return false;
    }
    for (int fail = elsewhereToFail.load(); fail > 0;) {
        if (elsewhereToFail.compare_exchange_weak(fail, fail - 1)) {
            ++elsewhereRefused;
            return true;
        }
    }
    return false;
}
}  // namespace

void* operator new(std::size_t bytes) {
    if (allocationsToFail > 0) {
        if (allocationsToSkip > 0) {
            --allocationsToSkip;
        } else {
            --allocationsToFail;
            ++allocationsRefused;
            throw std::bad_alloc();
        }
    }
    if (refuseElsewhere()) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken for exhausted memory here, so a request for
    // no bytes asks for one.
    if (void* block = std::malloc(bytes != 0 ? bytes : 1)) {
        return block;
    }
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace qxtest {

FailingAllocations::FailingAllocations(int count, int skip) {
    allocationsRefused = 0;
    allocationsToSkip = skip;
    allocationsToFail = count;
}
FailingAllocations::~FailingAllocations() {
    allocationsToSkip = 0;
    allocationsToFail = 0;
}
int FailingAllocations::refused() const { return allocationsRefused; }

FailingAllocationsElsewhere::FailingAllocationsElsewhere(int count, int skip, ReportStagePosition stage) {
    elsewhereRefused = 0;
    elsewhereStage = stage.stage;
    elsewhereContact = stage.contact;
    elsewhereToSkip = skip;
    elsewhereToFail = count;
    elsewhereExempt = std::this_thread::get_id();
    // Armed last, once the counters, the stage and the exempt thread are in place; the destructor
    // disarms first for the same reason.
    elsewhereArmed = true;
}
FailingAllocationsElsewhere::~FailingAllocationsElsewhere() {
    elsewhereArmed = false;
    elsewhereToSkip = 0;
    elsewhereToFail = 0;
    elsewhereStage = ReportStage::none;
    elsewhereContact = 0;
}
int FailingAllocationsElsewhere::refused() const { return elsewhereRefused; }

// ------------------------------------------------------------------ fixture
void DesktopTest::SetUp() {
    qxTouchDeinitialize();
    desktop.reset();
}

void DesktopTest::TearDown() {
    qxTouchDeinitialize();
    // Registrations made by the test die with it.
    touchManager().clients().clearClients();
}

os::WindowHandle DesktopTest::makeWindow(os::Rect rect) {
    sim::WindowSpec spec;
    spec.style = os::wsVisible;
    spec.rect = rect;
    return desktop.createWindow(spec);
}

void DesktopTest::addPrimaryMonitor() {
    sim::MonitorSpec monitor;
    monitor.deviceName = L"\\\\.\\DISPLAY1";
    monitor.rect = os::Rect{0, 0, 1920, 1080};
    monitor.primary = true;
    desktop.addMonitor(monitor);
}

void DesktopTest::startLibrary() {
    // ASSERT_TRUE leaves only this function: a failed start skips the wait, but the calling test
    // goes on.
    ASSERT_TRUE(qxTouchInitialize());
    ASSERT_TRUE(desktop.waitUntilIdle());
}

}  // namespace qxtest
