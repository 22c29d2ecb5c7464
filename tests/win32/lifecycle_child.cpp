// A process of its own for start/stop and load/unload cycles of the real DLL,
// run by qxtouch_lifecycle_tests with a bound (a hang there is a failure, not
// a stalled run). It prints what it saw and measured and exits 0 only when
// every thread and handle came back, of the DLL and of a DLL of the runtime
// libraries alone built as it is.
//
//   qxtouch_lifecycle_child.exe cycles
//   qxtouch_lifecycle_child.exe free-while-started
#include "loaded_library.h"
#include "win32_test_support.h"

// tlhelp32.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qxtest::ClientWindow;
using qxtest::dllName;
using qxtest::findInputWindow;
using qxtest::Library;
using qxtest::waitForInputWindow;

// The library's stop message, as any program could post it to the window.
constexpr UINT stopInputMessage = WM_USER + 0x80;

void sayWith(const char* prefix, const char* format, va_list arguments) {
    std::fputs(prefix, stdout);
    std::vprintf(format, arguments);
    std::fputc('\n', stdout);
    // The parent reads a pipe: what was printed before a hang must reach it.
    std::fflush(stdout);
}

void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    sayWith("", format, arguments);
    va_end(arguments);
}

// Says what went wrong and gives the value to return from the scenario.
bool failed(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    sayWith("FAILED: ", format, arguments);
    va_end(arguments);
    return false;
}

// The last line of some debugger output, for printing on one line.
std::string lastLine(const std::vector<std::string>& lines) {
    if (lines.empty()) return std::string();
    std::string line = lines.back();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// ------------------------------------------------------ what the process holds

// GetProcessHandleCount is what an application would ask, but Wine answers
// it with 0 whatever the process holds, and the system-wide handle list
// (NtQuerySystemInformation) brings Wine's server down when other processes
// start or end while it is read. So the process's own table is read: a
// value is a handle when GetHandleInformation accepts it. Both counts are
// reported, and both must come back.
struct ProcessCounts {
    DWORD handles = 0;      // valid values in the process's handle table
    DWORD handleCount = 0;  // GetProcessHandleCount
    DWORD threads = 0;      // Toolhelp32 snapshot
};

DWORD threadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    DWORD threads = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
        entry.dwSize = sizeof(entry);
    }
    CloseHandle(snapshot);
    return threads;
}

// A new handle takes the lowest free slot of the table, so every handle lies
// below the highest value ever seen plus what the process could have opened
// at once since the last count; the scan goes that far beyond it, and further
// whenever it finds a higher one.
DWORD handleTableCount() {
    constexpr ULONG_PTR handleStep = 4;
    constexpr ULONG_PTR margin = 256 * handleStep;
    static ULONG_PTR highest = 0;
    DWORD handles = 0;
    for (ULONG_PTR value = handleStep; value <= highest + margin; value += handleStep) {
        DWORD flags = 0;
        if (!GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) continue;
        ++handles;
        if (value > highest) highest = value;
    }
    return handles;
}

// The snapshot's own handle is closed before the handles are counted.
ProcessCounts processCounts() {
    ProcessCounts counts;
    counts.threads = threadCount();
    counts.handles = handleTableCount();
    GetProcessHandleCount(GetCurrentProcess(), &counts.handleCount);
    return counts;
}

bool threadRuns(DWORD threadId) {
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (thread == nullptr) return false;
    const bool running = WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
    CloseHandle(thread);
    return running;
}

bool mapped() { return GetModuleHandleW(dllName) != nullptr; }

// ----------------------------------------------- qxTouchInitialize cycles

// What each of the DLL's start/stop cycles does besides starting and
// stopping: stop at once (often before the thread has its window), stop a
// running loop, and the same with a window registered before the start or
// while started, whose registration the stop ends.
enum class StartStop { stopAtOnce, stopRunning, registeredBefore, registeredWhileStarted };
constexpr StartStop startStopKinds[] = {StartStop::stopAtOnce, StartStop::stopRunning, StartStop::registeredBefore,
                                        StartStop::registeredWhileStarted};

bool startStopCycle(const Library& library, HWND client, StartStop kind, int cycle) {
    if (kind == StartStop::registeredBefore) {
        library.registerWindow(client, false);
        library.registerWindow(client, true);
    }
    if (!library.initialize()) return failed("cycle %d: qxTouchInitialize returned false", cycle);
    if (kind != StartStop::stopAtOnce) {
        if (waitForInputWindow() == nullptr) return failed("cycle %d: no input window appeared", cycle);
    }
    if (kind == StartStop::registeredWhileStarted) library.registerWindow(client, true);
    if (!library.deinitialize()) return failed("cycle %d: qxTouchDeinitialize found no thread to wait for", cycle);
    if (findInputWindow() != nullptr) return failed("cycle %d: the input window outlived the stop", cycle);
    return true;
}

// ----------------------------------------------------- LoadLibrary cycles

// What happens to the DLL between LoadLibraryW and the FreeLibrary that is to
// unmap it. In the last three it is freed while started: the input thread's
// own reference keeps it mapped, with its window and thread, until the
// thread ends after a qxTouchDeinitialize through a later load. A stop
// message posted to its window by anyone but the library changes nothing.
enum class LoadFree { neverStarted, startedAndStopped, freedRunning, freedStarting, freedThenStrayStop };
constexpr LoadFree loadFreeKinds[] = {LoadFree::neverStarted, LoadFree::startedAndStopped, LoadFree::freedRunning,
                                      LoadFree::freedStarting, LoadFree::freedThenStrayStop};

bool freedWhileStarted(LoadFree kind) {
    return kind == LoadFree::freedRunning || kind == LoadFree::freedStarting || kind == LoadFree::freedThenStrayStop;
}

// Whether the input window still handles what is posted to it after what
// came before: a posted display change has its thread write the device
// report again.
bool handlesLaterPosts(HWND window, DWORD threadId, const qxtest::DebugOutputCapture& output) {
    const std::size_t before = output.textsFromThread(threadId).size();
    if (!PostMessageW(window, WM_DISPLAYCHANGE, 32,
                      MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN))))
        return false;
    return qxtest::waitUntil([&] { return output.textsFromThread(threadId).size() == before + 1; });
}

bool loadFreeCycle(HWND client, LoadFree kind, DWORD idleThreads, int cycle) {
    Library library;
    if (!library.load()) return failed("cycle %d: LoadLibraryW: error %lu", cycle, GetLastError());
    HWND window = nullptr;
    if (kind != LoadFree::neverStarted) {
        if (!library.initialize()) return failed("cycle %d: qxTouchInitialize returned false", cycle);
        if (kind != LoadFree::freedStarting) {
            window = waitForInputWindow();
            if (window == nullptr) return failed("cycle %d: no input window appeared", cycle);
            library.registerWindow(client, kind == LoadFree::freedRunning);
        }
    }
    if (kind == LoadFree::startedAndStopped && !library.deinitialize())
        return failed("cycle %d: qxTouchDeinitialize found no thread to wait for", cycle);
    if (!FreeLibrary(library.module)) return failed("cycle %d: FreeLibrary: error %lu", cycle, GetLastError());

    if (freedWhileStarted(kind)) {
        if (!mapped()) return failed("cycle %d: FreeLibrary while started unmapped the DLL", cycle);
        if (threadCount() != idleThreads + 1)
            return failed("cycle %d: %lu threads while freed and started, not %lu", cycle, threadCount(),
                          idleThreads + 1);
        if (window != nullptr && !IsWindow(window))
            return failed("cycle %d: the input window went with FreeLibrary", cycle);
        if (window != nullptr && !threadRuns(GetWindowThreadProcessId(window, nullptr)))
            return failed("cycle %d: the input thread ended with FreeLibrary", cycle);
    }
    if (kind == LoadFree::freedThenStrayStop) {
        const qxtest::DebugOutputCapture output;
        const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
        if (!PostMessageW(window, stopInputMessage, 0, 0))
            return failed("cycle %d: the stop message could not be posted", cycle);
        if (!handlesLaterPosts(window, threadId, output) || !threadRuns(threadId))
            return failed("cycle %d: a stop message from outside the library ended its input thread", cycle);
    }
    if (kind == LoadFree::freedRunning || kind == LoadFree::freedStarting || kind == LoadFree::freedThenStrayStop) {
        Library again;
        if (!again.load()) return failed("cycle %d: LoadLibraryW again: error %lu", cycle, GetLastError());
        if (again.module != library.module) return failed("cycle %d: loaded again at another address", cycle);
        if (!again.deinitialize()) return failed("cycle %d: qxTouchDeinitialize found no thread", cycle);
        if (!FreeLibrary(again.module)) return failed("cycle %d: FreeLibrary again: error %lu", cycle, GetLastError());
    }
    if (mapped()) return failed("cycle %d: the DLL is still mapped at the end of the cycle", cycle);
    if (window != nullptr && IsWindow(window)) return failed("cycle %d: the input window outlived the DLL", cycle);
    if (threadCount() != idleThreads)
        return failed("cycle %d: %lu threads after the cycle, not %lu", cycle, threadCount(), idleThreads);
    return true;
}

// ---------------------------------------------------------------- scenarios

constexpr int startStopCycles = 1000;
constexpr int loadFreeCycles = 200;
constexpr int runtimeOnlyCycles = 20;

// Milliseconds since construction.
class Stopwatch {
public:
    Stopwatch() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&begin_);
    }
    double ms() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - begin_.QuadPart) * 1000.0 / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_;
    LARGE_INTEGER begin_;
};

// The lowest and highest of a count seen at the end of each cycle: one
// that grows with the cycles shows as a range, not as one value.
struct Range {
    DWORD low = ~DWORD{0};
    DWORD high = 0;
    void add(DWORD value) {
        if (value < low) low = value;
        if (value > high) high = value;
    }
};

void sayCounts(const char* when, const ProcessCounts& counts) {
    say("%s: %lu handles (GetProcessHandleCount %lu), %lu threads", when, counts.handles, counts.handleCount,
        counts.threads);
}

// What the system keeps for the rest of the process once the library's
// calls have used it: Wine opens the debugger-output mutex on the first
// OutputDebugStringA and the raw-input devices on the first device list,
// and holds them until the process ends. The program fills them itself
// before it counts, so that they are not taken for the library's.
void fillSystemCaches() {
    OutputDebugStringA("qxtouch_lifecycle_child: counting from here\n");
    OutputDebugStringW(L"qxtouch_lifecycle_child: counting from here\n");
    UINT devices = 0;
    GetRawInputDeviceList(nullptr, &devices, sizeof(RAWINPUTDEVICELIST));
}

// The runtime libraries alone, built as the DLL is: loaded, used, made to
// throw and catch on this thread and on a thread of its own, and freed, they
// must keep nothing. A DLL of this toolchain with the static winpthread's
// one-time initialisation kept a record of the loading thread per load (a
// duplicate of its handle and an event); this tells a regression there
// apart from one of the library.
bool checkRuntimeOnly() {
    using Use = int (*)(int);
    const ProcessCounts before = processCounts();
    for (int cycle = 0; cycle < runtimeOnlyCycles; ++cycle) {
        HMODULE module = LoadLibraryW(L"qxtouch_runtime_only.dll");
        if (module == nullptr) return failed("LoadLibraryW qxtouch_runtime_only.dll: error %lu", GetLastError());
        const auto use = reinterpret_cast<Use>(reinterpret_cast<void*>(GetProcAddress(module, "runtimeOnlyUse")));
        const auto throwAndCatch =
            reinterpret_cast<Use>(reinterpret_cast<void*>(GetProcAddress(module, "runtimeOnlyThrow")));
        if (use == nullptr || throwAndCatch == nullptr) return failed("qxtouch_runtime_only.dll: an export is missing");
        if (use(cycle) != 1) return failed("cycle %d: runtimeOnlyUse did not return 1", cycle);
        const int caught = throwAndCatch(cycle);
        if (caught != cycle + 1)
            return failed("cycle %d: runtimeOnlyThrow returned %d, not %d: an exception was lost", cycle, caught,
                          cycle + 1);
        if (!FreeLibrary(module)) return failed("FreeLibrary qxtouch_runtime_only.dll: error %lu", GetLastError());
    }
    const ProcessCounts after = processCounts();
    say("runtime alone (qxtouch_runtime_only.dll): %d load/throw/free cycles, handles %lu -> %lu, threads %lu -> %lu",
        runtimeOnlyCycles, before.handles, after.handles, before.threads, after.threads);
    if (after.handles != before.handles || after.threads != before.threads)
        return failed("qxtouch_runtime_only.dll: the load/throw/free cycles did not come back to the start");
    return true;
}

bool runCycles() {
    const Stopwatch total;
    // Made before anything is counted: the client's own window and the
    // window manager's per-process state are the program's, not the DLL's.
    const ClientWindow client;
    if (client.get() == nullptr) return failed("no client window: error %lu", GetLastError());
    if (mapped()) return failed("the DLL is mapped before the first LoadLibraryW");
    sayCounts("at the start", processCounts());
    fillSystemCaches();
    sayCounts("with the system's per-process caches filled", processCounts());
    if (!checkRuntimeOnly()) return false;
    const ProcessCounts before = processCounts();
    sayCounts("before", before);

    // One load for all start/stop cycles. The handle of the last ended
    // input thread stays open until the next start or the unload, so the
    // count after each stop is the same from the first stop on.
    const Stopwatch startStopTime;
    Library library;
    if (!library.load()) return failed("LoadLibraryW: error %lu", GetLastError());
    int withWindow = 0;
    Range handlesAfterStop;
    for (int cycle = 0; cycle < startStopCycles; ++cycle) {
        const StartStop kind = startStopKinds[cycle % (sizeof(startStopKinds) / sizeof(startStopKinds[0]))];
        if (!startStopCycle(library, client.get(), kind, cycle)) return false;
        if (kind == StartStop::registeredBefore || kind == StartStop::registeredWhileStarted) ++withWindow;
        const DWORD threads = threadCount();
        if (threads != before.threads)
            return failed("cycle %d: %lu threads after the stop, not %lu", cycle, threads, before.threads);
        // A count of the handles takes some hundred system calls; every
        // tenth stop shows a growth all the same.
        if (cycle % 10 == 0) handlesAfterStop.add(handleTableCount());
    }
    if (!FreeLibrary(library.module)) return failed("FreeLibrary: error %lu", GetLastError());
    if (mapped()) return failed("FreeLibrary after the stop left the DLL mapped");
    const double startStopMs = startStopTime.ms();
    const ProcessCounts afterStartStop = processCounts();
    say("start/stop cycles: %d done (%d with a registered window) in %.0f ms; handles after every tenth stop: %lu to "
        "%lu",
        startStopCycles, withWindow, startStopMs, handlesAfterStop.low, handlesAfterStop.high);
    sayCounts("after the start/stop cycles and FreeLibrary", afterStartStop);
    if (handlesAfterStop.low != handlesAfterStop.high)
        return failed("the handle count after a stop changed from cycle to cycle");
    if (afterStartStop.handles != before.handles || afterStartStop.threads != before.threads)
        return failed("the start/stop cycles did not come back to the start (%lu handles expected)", before.handles);

    // Every cycle maps the DLL afresh and ends with it unmapped.
    const Stopwatch loadFreeTime;
    int whileStarted = 0;
    for (int cycle = 0; cycle < loadFreeCycles; ++cycle) {
        const LoadFree kind = loadFreeKinds[cycle % (sizeof(loadFreeKinds) / sizeof(loadFreeKinds[0]))];
        if (!loadFreeCycle(client.get(), kind, before.threads, cycle)) return false;
        if (freedWhileStarted(kind)) ++whileStarted;
        const DWORD handles = processCounts().handles;
        if (handles != before.handles)
            return failed("cycle %d: %lu handles after the unload, not %lu", cycle, handles, before.handles);
    }
    const double loadFreeMs = loadFreeTime.ms();
    const ProcessCounts after = processCounts();
    say("load/free cycles: %d done (%d freed while started) in %.0f ms", loadFreeCycles, whileStarted, loadFreeMs);
    sayCounts("after", after);
    say("figures: cycles %d+%d, handles %lu -> %lu, GetProcessHandleCount %lu -> %lu, threads %lu -> %lu, elapsed "
        "%.0f ms",
        startStopCycles, loadFreeCycles, before.handles, after.handles, before.handleCount, after.handleCount,
        before.threads, after.threads, total.ms());
    if (after.handles != before.handles || after.handleCount != before.handleCount || after.threads != before.threads)
        return failed("the load/free cycles did not come back to the start");
    return true;
}

// FreeLibrary while started, step by step: the input thread's reference
// keeps the DLL, its window and its thread; a later load reaches the same
// started library, and its stop unloads it. Then the same with a stop
// message posted to the window by someone else first, which ends nothing:
// only the library's own stop does.
bool runFreeWhileStarted() {
    const ClientWindow client;
    fillSystemCaches();
    if (!checkRuntimeOnly()) return false;
    const ProcessCounts before = processCounts();
    sayCounts("before", before);

    Library library;
    if (!library.load()) return failed("LoadLibraryW: error %lu", GetLastError());
    const qxtest::DebugOutputCapture output;
    if (!library.initialize()) return failed("qxTouchInitialize returned false");
    const HWND window = waitForInputWindow();
    if (window == nullptr) return failed("no input window appeared");
    if (FindWindowExW(nullptr, nullptr, qxtest::inputWindowClass, L"") != window)
        return failed("the input window is not the window of class TEST_M_TOUCH and name \"\"");
    library.registerWindow(client.get(), false);
    const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (thread == nullptr) return failed("OpenThread: error %lu", GetLastError());
    say("started: input window %p of class TEST_M_TOUCH, name \"\", on thread %lu; %lu threads",
        static_cast<void*>(window), threadId, threadCount());

    if (!FreeLibrary(library.module)) return failed("FreeLibrary: error %lu", GetLastError());
    const HMODULE stillMapped = GetModuleHandleW(dllName);
    const bool windowLives = IsWindow(window) != FALSE;
    const bool threadLives = WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
    const DWORD threadsWhileFreed = threadCount();
    say("FreeLibrary while started: GetModuleHandleW %p, window %s, thread %lu %s; %lu threads",
        static_cast<void*>(stillMapped), windowLives ? "exists" : "gone", threadId, threadLives ? "runs" : "ended",
        threadsWhileFreed);
    if (stillMapped != library.module) return failed("FreeLibrary while started unmapped the DLL");
    if (!windowLives || !threadLives) return failed("the input window or its thread went with FreeLibrary");
    if (threadsWhileFreed != before.threads + 1) return failed("not one thread more than before the start");

    // Without a digitizer no report can be made to arrive; what would handle
    // one still runs: a display change sent to the window is handled on the
    // input thread, which enumerates the devices again and writes the
    // device report, and a WM_INPUT whose block cannot be read is answered.
    DWORD_PTR result = 1;
    const bool displayChange =
        0 != SendMessageTimeoutW(window, WM_DISPLAYCHANGE, 32,
                                 MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)),
                                 SMTO_ABORTIFHUNG, 10000, &result);
    const std::vector<std::string> report = output.textsFromThread(threadId);
    say("WM_DISPLAYCHANGE sent after FreeLibrary: %s; debugger output of thread %lu: %zu line(s), last \"%s\"",
        displayChange ? "answered" : "not answered", threadId, report.size(), lastLine(report).c_str());
    if (!displayChange) return failed("the input window no longer answers");
    if (report != std::vector<std::string>{"Found 0 digitizers.\n", "Found 0 digitizers.\n"})
        return failed("the display change did not write the device report again on the input thread");
    result = 1;
    const bool input = 0 != SendMessageTimeoutW(window, WM_INPUT, RIM_INPUT, 0, SMTO_ABORTIFHUNG, 10000, &result);
    const std::vector<std::string> afterInput = output.textsFromThread(threadId);
    say("WM_INPUT without a block sent after FreeLibrary: %s, result %lu; debugger output of thread %lu: %zu "
        "line(s), last \"%s\"",
        input ? "answered" : "not answered", static_cast<unsigned long>(result), threadId, afterInput.size(),
        lastLine(afterInput).c_str());
    if (!input || result != 0) return failed("WM_INPUT was not answered 0");
    // The handler asked for the block and said that it did not get it.
    if (afterInput != std::vector<std::string>{"Found 0 digitizers.\n", "Found 0 digitizers.\n",
                                               "GetRawInputData does not return correct size !\n"})
        return failed("WM_INPUT did not reach the library's handler on the input thread");

    Library again;
    if (!again.load()) return failed("LoadLibraryW again: error %lu", GetLastError());
    const bool sameModule = again.module == library.module;
    const bool stillStarted = again.initialize();
    const DWORD threadsStartedAgain = threadCount();
    say("LoadLibraryW again: %s module, qxTouchInitialize %s, %lu threads, input window %p",
        sameModule ? "the same" : "another", stillStarted ? "true" : "false", threadsStartedAgain,
        static_cast<void*>(findInputWindow()));
    if (!sameModule || !stillStarted) return failed("the later load did not reach the same started library");
    if (threadsStartedAgain != before.threads + 1 || findInputWindow() != window)
        return failed("qxTouchInitialize on the started library made another thread or window");
    if (!again.deinitialize()) return failed("qxTouchDeinitialize found no thread to wait for");
    const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (!FreeLibrary(again.module)) return failed("FreeLibrary again: error %lu", GetLastError());
    const ProcessCounts afterStop = processCounts();
    say("qxTouchDeinitialize and FreeLibrary: GetModuleHandleW %p, window %s, thread %lu %s; %lu threads, %lu "
        "handles",
        static_cast<void*>(GetModuleHandleW(dllName)), IsWindow(window) ? "exists" : "gone", threadId,
        ended ? "ended" : "runs", afterStop.threads, afterStop.handles);
    if (mapped() || IsWindow(window) || !ended) return failed("the stop and the unload left something behind");
    if (afterStop.threads != before.threads || afterStop.handles != before.handles)
        return failed("not back to %lu threads and %lu handles", before.threads, before.handles);

    Library third;
    if (!third.load() || !third.initialize()) return failed("LoadLibraryW or qxTouchInitialize failed");
    const HWND thirdWindow = waitForInputWindow();
    if (thirdWindow == nullptr) return failed("no input window appeared");
    HANDLE thirdThread = OpenThread(SYNCHRONIZE, FALSE, GetWindowThreadProcessId(thirdWindow, nullptr));
    if (thirdThread == nullptr) return failed("OpenThread: error %lu", GetLastError());
    if (!FreeLibrary(third.module)) return failed("FreeLibrary: error %lu", GetLastError());
    const DWORD thirdThreadId = GetWindowThreadProcessId(thirdWindow, nullptr);
    if (!PostMessageW(thirdWindow, stopInputMessage, 0, 0)) return failed("the stop message could not be posted");
    const bool handled = handlesLaterPosts(thirdWindow, thirdThreadId, output);
    const bool runsOn = WaitForSingleObject(thirdThread, 0) == WAIT_TIMEOUT;
    say("freed while started, then a stop message posted to the window: later posts %s, thread %s, window %s",
        handled ? "handled" : "not handled", runsOn ? "runs" : "ended", IsWindow(thirdWindow) ? "exists" : "gone");
    if (!handled || !runsOn || !IsWindow(thirdWindow)) {
        CloseHandle(thirdThread);
        return failed("a stop message from outside the library ended its input thread");
    }
    Library fourth;
    if (!fourth.load() || !fourth.deinitialize()) {
        CloseHandle(thirdThread);
        return failed("LoadLibraryW again or its qxTouchDeinitialize failed");
    }
    const bool thirdEnded = WaitForSingleObject(thirdThread, 0) == WAIT_OBJECT_0;
    CloseHandle(thirdThread);
    if (!FreeLibrary(fourth.module)) return failed("FreeLibrary: error %lu", GetLastError());
    const ProcessCounts afterLastStop = processCounts();
    say("then qxTouchDeinitialize through a later load and FreeLibrary: thread %s, GetModuleHandleW %p, window %s; "
        "%lu threads, %lu handles",
        thirdEnded ? "ended" : "runs", static_cast<void*>(GetModuleHandleW(dllName)),
        IsWindow(thirdWindow) ? "exists" : "gone", afterLastStop.threads, afterLastStop.handles);
    if (!thirdEnded) return failed("the input thread did not end on the library's stop");
    if (mapped() || IsWindow(thirdWindow)) return failed("the stop and the unload left something behind");
    if (afterLastStop.threads != before.threads || afterLastStop.handles != before.handles)
        return failed("not back to %lu threads and %lu handles", before.threads, before.handles);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "cycles") == 0) return runCycles() ? 0 : 1;
    if (argc == 2 && std::strcmp(argv[1], "free-while-started") == 0) return runFreeWhileStarted() ? 0 : 1;
    std::fprintf(stderr, "usage: %s cycles | free-while-started\n", argv[0]);
    return 2;
}
