// Kernel services of the simulated desktop: threads and their handles, waits,
// critical sections, clocks, the heap, debugger output and the module.
#include "platform/sim/desktop.h"
#include "platform/sim/state.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <new>
#include <pthread.h>
#include <thread>

namespace sim::detail {
namespace {

// Thread ids, Windows-like multiples of 4, handed out on a thread's first
// need; threads made by os::createThread get theirs before they run.
std::atomic<std::uint32_t> nextThreadId{0x1000};
// 0 until the thread gets an id, which lets CriticalSectionState use owner 0 for a section nobody
// holds.
thread_local std::uint32_t currentThreadIdValue = 0;
// Kept per thread, as in Windows, so a failure on one thread does not overwrite the error another
// is about to read.
thread_local std::uint32_t lastErrorValue = 0;
// Sections held by this thread, recursion included, and the holds begun
// since it was last handed a message.
thread_local std::uint32_t sectionsHeld = 0;
// Grows only when sectionsHeld leaves 0, and getMessageW resets it through restartLockHolds.
thread_local std::uint32_t holdsSinceMessage = 0;

// Threads of the process inside enterCriticalSection, waiting for a section
// another thread holds.
std::atomic<std::uint32_t> sectionWaiters{0};

// Nested and recursive entries belong to the hold already begun. Entering A, then B, leaving both
// and entering A again counts 2 holds, not 3.
void enteredSection() {
    if (sectionsHeld++ == 0) ++holdsSinceMessage;
}

// fetch_add returns the value before the addition, so the first id is 0x1000 and the next 0x1004.
// Being atomic, it serves callers with or without the state lock.
std::uint32_t newThreadId() { return nextThreadId.fetch_add(4); }

struct CriticalSectionState {
    std::recursive_mutex mutex;
    // The owner and depth make a leave by a thread that does not hold the
    // section harmless instead of undefined.
    std::atomic<std::uint32_t> owner{0};
    // Plain, unlike owner, because it changes only while the mutex is held; leaveCriticalSection
    // reads owner before it knows whether the caller holds the section.
    std::uint32_t depth = 0;
};
static_assert(sizeof(CriticalSectionState) <= sizeof(os::CriticalSection::opaque),
              "the critical section's state fits its opaque storage");
static_assert(alignof(CriticalSectionState) <= alignof(os::CriticalSection),
              "the critical section's storage is aligned for its state");

// Valid only between initializeCriticalSection and deleteCriticalSection, while an object lives in
// the opaque bytes. std::launder is what lets a pointer to the storage be used as a pointer to
// that object.
CriticalSectionState* sectionState(os::CriticalSection* section) {
    return std::launder(reinterpret_cast<CriticalSectionState*>(section->opaque));
}

constexpr std::int64_t performanceFrequency = 10000000;  // counts per second

constexpr os::ModuleHandle libraryModule{0x10000000u};
constexpr os::ModuleHandle processModule{0x00400000u};

bool sameNameFolded(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b) {
        if (foldChar(*a) != foldChar(*b)) return false;
    }
    // The loop stops at the first terminator, so the names match only if both ended there:
    // "qxtouch" against "qxtouch.dll" stops at a terminator and a dot, and differs.
    return *a == *b;
}

// Handed from createThread to runThread, which frees it. Its share of the record keeps the record
// alive after endThreadLocked has taken it out of the thread table.
struct ThreadStart {
    std::shared_ptr<ThreadRecord> record;
    os::ThreadRoutine routine;
    void* parameter;
};

// Threads start through pthreads because std::thread allocates its start
// state with the application's operator new.
void* runThread(void* context) {
    SysUnique<ThreadStart> start(static_cast<ThreadStart*>(context));
    // Set before the routine runs, so that getCurrentThreadId gives the id createThread registered
    // rather than drawing a new one.
    currentThreadIdValue = start->record->id;
    start->routine(start->parameter);
    State& s = state();
    Lock lock(s.mutex);
    // Windows, queues and retrieved blocks go before ended is set, under one lock: whoever sees
    // the thread as ended also finds its desktop state gone. The notification wakes
    // waitForSingleObject and waitUntilIdle.
    endThreadLocked(s, start->record->id);
    start->record->ended = true;
    s.changed.notify_all();
    return nullptr;
}

}  // namespace

void restartLockHolds() { holdsSinceMessage = 0; }

// The sum wraps at 32 bits as the Windows tick count does: a base of 0xFFFFFFF0 with 0x20 ms
// elapsed gives 0x10. A frozen clock moves only when tickBase is changed.
std::uint32_t tickCountLocked(const State& s) {
    if (s.tickFrozen) return s.tickBase;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.tickStart).count();
    return s.tickBase + static_cast<std::uint32_t>(elapsed);
}

}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::Fault;
using sim::Service;

std::uint32_t getCurrentThreadId() {
    if (currentThreadIdValue == 0) currentThreadIdValue = newThreadId();
    return currentThreadIdValue;
}

std::uint32_t getLastError() { return lastErrorValue; }

void setLastError(std::uint32_t error) { lastErrorValue = error; }

KernelHandle createThread(const void*, std::size_t, ThreadRoutine routine, void* parameter, std::uint32_t,
                          std::uint32_t* threadId) {
    State& s = state();
    std::shared_ptr<ThreadRecord> record;
    std::uint32_t handle = 0;
    {
        Lock lock(s.mutex);
        if (routine == nullptr) {
            setLastError(errorInvalidParameter);
            return nullHandle;
        }
        if (failNowLocked(s, Fault::createThread)) {
            setLastError(errorNotEnoughMemory);
            return nullHandle;
        }
        record = makeSystemShared<ThreadRecord>();
        record->id = newThreadId();
        // waitUntilIdle considers only started threads, so from here on the desktop is not idle
        // until this thread waits in getMessageW or ends.
        record->started = true;
        handle = newKernelValueLocked(s);
        s.threads[record->id] = record;
        s.kernelHandles[handle] = record;
        SysUnique<ThreadStart> start = makeSystem<ThreadStart>(ThreadStart{record, routine, parameter});
        pthread_t thread;
        // The lock stays held across the start: the new thread blocks at its first service that
        // needs the state until the tables are settled, and a failed start is undone before
        // another thread can see it.
        if (pthread_create(&thread, nullptr, runThread, start.get()) != 0) {
            s.threads.erase(record->id);
            s.kernelHandles.erase(handle);
            setLastError(errorNotEnoughMemory);
            return nullHandle;
        }
        // The new thread owns the start block now and may already have freed it; release() only
        // forgets the pointer and does not touch the block. On the failure path above, start still
        // frees it.
        start.release();
        // Nobody joins the thread; its end is seen through the record's ended flag.
        pthread_detach(thread);
        s.changed.notify_all();
    }
    // The local share keeps the record readable even if the thread has already run to its end.
    if (threadId != nullptr) *threadId = record->id;
    return KernelHandle{handle};
}

std::uint32_t waitForSingleObject(KernelHandle handle, std::uint32_t milliseconds) {
    State& s = state();
    Lock lock(s.mutex);
    auto it = s.kernelHandles.find(handleValue(handle));
    if (it == s.kernelHandles.end()) {
        setLastError(errorInvalidHandle);
        return waitFailed;
    }
    // The wait keeps the thread object alive even if the handle is closed meanwhile.
    std::shared_ptr<ThreadRecord> thread = it->second;
    auto ended = [&thread] { return thread->ended; };
    if (milliseconds == infinite) {
        s.changed.wait(lock, ended);
        return waitObject0;
    }
    // The predicate is tested before any waiting, so a timeout of 0 just polls. It is tested again
    // after each wake-up, since changed is notified for many other reasons.
    bool done = s.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended);
    return done ? waitObject0 : waitTimeout;
}

bool closeHandle(KernelHandle handle) {
    State& s = state();
    Lock lock(s.mutex);
    // Thread and file handles share one number source but live in two tables. Closing a thread
    // handle drops only the table's share of the record; the thread runs on.
    if (s.kernelHandles.erase(handleValue(handle)) != 0) return true;
    const auto file = s.files.find(handleValue(handle));
    if (file == s.files.end()) {
        setLastError(errorInvalidHandle);
        return false;
    }
    closeHostFile(file->second);
    s.files.erase(file);
    return true;
}

void initializeCriticalSection(CriticalSection* section) { new (section->opaque) CriticalSectionState; }

void enterCriticalSection(CriticalSection* section) {
    CriticalSectionState* cs = sectionState(section);
    // Trying first keeps uncontended and recursive entries out of sectionWaiters, so that
    // threadsWaitingForSections shows real contention.
    if (!cs->mutex.try_lock()) {
        ++sectionWaiters;
        cs->mutex.lock();
        --sectionWaiters;
    }
    // Only the outermost entry records the owner; recursive entries just deepen the hold.
    if (cs->depth++ == 0) cs->owner.store(getCurrentThreadId());
    enteredSection();
}

bool tryEnterCriticalSection(CriticalSection* section) {
    CriticalSectionState* cs = sectionState(section);
    if (!cs->mutex.try_lock()) return false;
    if (cs->depth++ == 0) cs->owner.store(getCurrentThreadId());
    enteredSection();
    return true;
}

void leaveCriticalSection(CriticalSection* section) {
    CriticalSectionState* cs = sectionState(section);
    if (cs->owner.load() != getCurrentThreadId()) return;
    // The owner is cleared before the unlock. Done afterwards, it could wipe out the id of a
    // thread that had just entered.
    if (--cs->depth == 0) cs->owner.store(0);
    --sectionsHeld;
    cs->mutex.unlock();
}

// The section must be free and unused by then: destroying a mutex that is still held is undefined.
void deleteCriticalSection(CriticalSection* section) { sectionState(section)->~CriticalSectionState(); }

void sleep(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == infinite) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool queryPerformanceFrequency(std::int64_t* frequency) {
    State& s = state();
    bool fail;
    {
        Lock lock(s.mutex);
        // The fault is consulted before the pointer check, so a call with a null pointer uses up
        // an armed failure too.
        fail = failNowLocked(s, Fault::performanceCounter);
    }
    if (frequency == nullptr) return false;
    *frequency = fail ? 0 : performanceFrequency;
    return !fail;
}

bool queryPerformanceCounter(std::int64_t* count) {
    State& s = state();
    bool fail;
    {
        Lock lock(s.mutex);
        fail = failNowLocked(s, Fault::performanceCounter);
    }
    if (count == nullptr) return false;
    if (fail) {
        *count = 0;
        return false;
    }
    // With 2500 ns on the clock the count is 25 + 10000000 = 10000025, which matches the frequency
    // queryPerformanceFrequency reports.
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    // One count is 100 ns; the offset keeps the first value clear of 0.
    *count = static_cast<std::int64_t>(ns / 100) + performanceFrequency;
    return true;
}

bool setConsoleCtrlHandler(ConsoleCtrlRoutine routine, bool add) {
    // A null routine only turns the process's own Ctrl+C handling on or off.
    if (routine == nullptr) return true;
    State& s = state();
    Lock lock(s.mutex);
    if (add) {
        s.consoleHandlers.push_back(routine);
        return true;
    }
    // Searched from the back, so the latest registration of a routine added twice goes first.
    const auto it = std::find(s.consoleHandlers.rbegin(), s.consoleHandlers.rend(), routine);
    if (it == s.consoleHandlers.rend()) {
        setLastError(errorInvalidParameter);
        return false;
    }
    // A reverse iterator's base() lies one past its element, hence the step. In {A, B, A},
    // removing A finds index 2; it.base() is index 3 and next(it).base() is index 2, the element
    // to erase.
    s.consoleHandlers.erase(std::next(it).base());
    return true;
}

std::uint32_t getTickCount() {
    countCall(Service::getTickCount);
    State& s = state();
    Lock lock(s.mutex);
    return tickCountLocked(s);
}

void outputDebugStringA(const char* text) {
    if (text == nullptr) return;
    // Converted before the lock is taken, which keeps the conversion out of the locked stretch.
    SysString line = utf8FromAnsi(text);
    State& s = state();
    Lock lock(s.mutex);
    s.debugOutput.push_back(std::move(line));
}

void outputDebugStringW(const wchar_t* text) {
    if (text == nullptr) return;
    SysString line = utf8FromUtf16(text);
    State& s = state();
    Lock lock(s.mutex);
    s.debugOutput.push_back(std::move(line));
}

void* heapAlloc(std::size_t bytes) {
    countCall(Service::heapAlloc);
    State& s = state();
    {
        Lock lock(s.mutex);
        if (failNowLocked(s, Fault::heapAlloc)) return nullptr;
    }
    // HeapAlloc gives a valid block for 0 bytes as well.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

bool heapFree(void* block) {
    std::free(block);
    return true;
}

ModuleHandle currentModule() { return libraryModule; }

// With the from-address flag, address is a location in memory; without it, a wide module name, or
// null for the process itself.
bool getModuleHandleExW(std::uint32_t flags, const void* address, ModuleHandle* module) {
    constexpr std::uint32_t unchangedRefcount = 0x2;
    if (module == nullptr) {
        setLastError(errorInvalidParameter);
        return false;
    }
    State& s = state();
    Lock lock(s.mutex);
    if ((flags & getModuleHandleExFlagFromAddress) != 0) {
        // Every address of the process lies in the library in the simulation.
        if (address == nullptr) {
            *module = nullModule;
            setLastError(errorModNotFound);
            return false;
        }
        *module = libraryModule;
    } else if (address == nullptr) {
        *module = processModule;
        // Leaves before the counting below: moduleReferences covers the library alone, and
        // freeLibrary likewise ignores the process module.
        return true;
    } else if (sameNameFolded(static_cast<const wchar_t*>(address), L"qxtouch.dll") ||
               sameNameFolded(static_cast<const wchar_t*>(address), L"qxtouch")) {
        *module = libraryModule;
    } else {
        *module = nullModule;
        setLastError(errorModNotFound);
        return false;
    }
    if ((flags & unchangedRefcount) == 0) ++s.moduleReferences;
    return true;
}

bool freeLibrary(ModuleHandle module) {
    State& s = state();
    Lock lock(s.mutex);
    if (module == processModule) return true;
    if (module != libraryModule) {
        setLastError(errorInvalidHandle);
        return false;
    }
    // A release without a reference drives the count below zero, where a test sees it.
    --s.moduleReferences;
    return true;
}

// Only the reference is released here and the call returns; a thread made by createThread ends
// when its routine returns to runThread.
void freeLibraryAndExitThread(ModuleHandle module, std::uint32_t) { freeLibrary(module); }

bool dllShutdownInProgress() {
    State& s = state();
    Lock lock(s.mutex);
    return s.dllShutdown;
}

}  // namespace os

namespace sim {

using namespace detail;

bool CQXDesktop::sendConsoleCtrlEvent(std::uint32_t ctrlType) {
    SysVector<os::ConsoleCtrlRoutine> handlers;
    {
        State& s = state();
        Lock lock(s.mutex);
        // Works on a copy, so a handler may add or remove handlers while the event is being
        // delivered.
        handlers = s.consoleHandlers;
    }
    // Called without the lock: a handler calls back into the seam.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if ((*it)(ctrlType)) return true;
    }
    return false;
}

// The ordinal of the current hold since the last message: 1 during the first, 2 during the second,
// and 0 while no section is held.
std::uint32_t lockHoldOfThisThread() { return sectionsHeld != 0 ? holdsSinceMessage : 0; }

std::uint32_t threadsWaitingForSections() { return sectionWaiters.load(); }

void CQXDesktop::setTickCount(std::uint32_t ms) {
    State& s = state();
    Lock lock(s.mutex);
    s.tickFrozen = true;
    s.tickBase = ms;
    // A thread waiting for its messages may have a timer due now.
    s.changed.notify_all();
}

// Works on a frozen and a running clock alike, since both build on tickBase: a base of 1000 with
// 200 ms elapsed reads 1250 after advancing by 50.
void CQXDesktop::advanceTickCount(std::uint32_t ms) {
    State& s = state();
    Lock lock(s.mutex);
    s.tickBase += ms;
    s.changed.notify_all();
}

void CQXDesktop::runTickCount() {
    State& s = state();
    Lock lock(s.mutex);
    // Restarting a clock that already runs would move tickStart forward and lose the time elapsed
    // since.
    if (!s.tickFrozen) return;
    s.tickFrozen = false;
    // The clock goes on from the frozen value: frozen at 5000, it reads 5030 after 30 ms.
    s.tickStart = Clock::now();
    s.changed.notify_all();
}

}  // namespace sim
