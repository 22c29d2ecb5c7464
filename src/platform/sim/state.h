// The simulated desktop's state, shared by the files of src/platform/sim.
//
// Everything lives in one State object behind one mutex. Functions named
// ...Locked expect that mutex to be held by the caller. Window procedures and
// thread routines are always called with it released, because they call back
// into the seam.
//
// The desktop's memory is its own: Windows keeps its state on heaps of its
// own, so an application whose operator new fails (as tests make it fail)
// still gets working system calls. Every container here, and every temporary
// a seam call makes, allocates with malloc through SystemAllocator.
#pragma once

#include "platform/os.h"
#include "platform/sim/desktop_types.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim::detail {

template <class T>
struct SystemAllocator {
    using value_type = T;
    SystemAllocator() = default;
    template <class U>
    SystemAllocator(const SystemAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        void* p = std::malloc(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    friend bool operator==(const SystemAllocator&, const SystemAllocator&) { return true; }
    friend bool operator!=(const SystemAllocator&, const SystemAllocator&) { return false; }
};

template <class T>
using SysVector = std::vector<T, SystemAllocator<T>>;
template <class T>
using SysDeque = std::deque<T, SystemAllocator<T>>;
template <class K, class V>
using SysMap = std::map<K, V, std::less<K>, SystemAllocator<std::pair<const K, V>>>;
using SysString = std::basic_string<char, std::char_traits<char>, SystemAllocator<char>>;
using SysWString = std::basic_string<wchar_t, std::char_traits<wchar_t>, SystemAllocator<wchar_t>>;

template <class T>
struct SystemDelete {
    void operator()(T* p) const {
        p->~T();
        std::free(p);
    }
};
template <class T>
using SysUnique = std::unique_ptr<T, SystemDelete<T>>;

template <class T, class... Args>
SysUnique<T> makeSystem(Args&&... args) {
    void* memory = std::malloc(sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return SysUnique<T>(new (memory) T(std::forward<Args>(args)...));
}

template <class T, class... Args>
std::shared_ptr<T> makeSystemShared(Args&&... args) {
    return std::allocate_shared<T>(SystemAllocator<T>{}, std::forward<Args>(args)...);
}

// Win32 error codes that the library never names but Windows gives.
constexpr std::uint32_t errorModNotFound = 126;
constexpr std::uint32_t errorTlwWithWsChild = 1406;
constexpr std::uint32_t errorClassHasWindows = 1412;
constexpr std::uint32_t errorInvalidIndex = 1413;
constexpr std::uint32_t errorInvalidMonitorHandle = 1461;
constexpr std::uint32_t errorGenFailure = 31;
constexpr std::uint32_t errorIoDevice = 1117;

// Windows refuses posts beyond this many messages in one queue
// (ERROR_NOT_ENOUGH_QUOTA); it also keeps unread queues from growing forever.
constexpr std::size_t postedQueueLimit = 10000;

// DefRawInputProc calls kept for tests: the latest ones, so that a long run
// (a fuzz target, a soak test) that never reads them does not grow without end.
constexpr std::size_t defRawInputProcLimit = 10000;

constexpr std::size_t faultCount = static_cast<std::size_t>(Fault::count_);

constexpr std::size_t serviceCount = static_cast<std::size_t>(Service::count_);

struct FaultSlot {
    std::uint32_t skip = 0;
    std::uint32_t count = 0;
};

// A thread that uses the desktop: one started by os::createThread, or any
// other thread from its first call that needs a queue.
struct ThreadRecord {
    std::uint32_t id = 0;
    bool started = false;  // by os::createThread
    bool ended = false;
    // While blocked in getMessageW: the filter it waits with, so that
    // waitUntilIdle can tell whether anything could wake it.
    bool waiting = false;
    os::WindowHandle filter{};
    std::uint32_t filterMin = 0;
    std::uint32_t filterMax = 0;
    std::uint64_t generation = 0;  // the desktop's generation when the wait began
    // Raw-input blocks handed out by this thread's getMessageW; they are
    // released by its next getMessageW.
    SysVector<std::uint32_t> retrievedBlocks;
};

struct QueuedMessage {
    os::Message message;
    std::uint64_t serial;    // posting order across queues
    std::uint32_t rawInput;  // the block a WM_INPUT made by the desktop refers to, else 0
};

// Posted messages are retrieved before input messages, as on Windows.
// Messages sent from another thread are never retrieved: getMessageW hands
// them to the window procedure itself, before it looks at the other two.
struct MessageQueue {
    SysDeque<QueuedMessage> posted;
    SysDeque<QueuedMessage> input;
    SysDeque<QueuedMessage> sent;
};

// A window's timer (os::setTimer), due at tick `due` and every `elapse` ms
// after. Due, it makes one WM_TIMER when its window's thread reads the queue
// with nothing else waiting; that sets `due` one elapse on, or one elapse
// from the reading if the reading came later than that.
struct TimerRecord {
    std::uint32_t elapse = 0;
    std::uint32_t due = 0;
    std::uint64_t serial = 0;  // order of setting: of timers due at once, the first set comes first
};
using TimerKey = std::pair<std::uint32_t, std::uintptr_t>;  // the window's handle value, the id

struct WindowRecord {
    os::WindowHandle handle{};
    SysWString className;
    SysWString classKey;    // case-folded
    bool hasClass = false;  // made by createWindowExW from a registered class
    os::ModuleHandle instance{};
    os::WindowProc proc = nullptr;  // null: the default behaviour
    SysWString title;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    os::Rect rect{};                       // parent's client coordinates for a child, screen coordinates otherwise
    os::Rect client{};                     // relative to the window's top-left corner
    os::WindowHandle parent{};             // only for WS_CHILD windows
    os::WindowHandle owner{};              // a top-level window created with a parent
    SysVector<os::WindowHandle> children;  // z-order, topmost first
    os::LongPtr userData = 0;
    std::uint32_t id = 0;
    std::uint32_t thread = 0;  // owning thread; 0: a test's window that no thread owns yet
    std::uint64_t serial = 0;  // creation order
    bool destroying = false;
};

struct ClassRecord {
    SysWString name;
    os::ModuleHandle instance{};
    std::uint32_t style = 0;
    os::WindowProc proc = nullptr;
    std::uint16_t atom = 0;
    std::uint32_t windows = 0;
};

struct DeviceRecord {
    os::DeviceHandle handle{};
    DeviceSpec spec;
};

struct DefRawInputProcRecord {
    std::int32_t count = 0;
    std::uint32_t headerSize = 0;
    SysVector<SysVector<std::uint8_t>> blocks;
};

struct MonitorRecord {
    os::MonitorHandle handle{};
    MonitorSpec spec;
};

struct RegistryValueRecord {
    SysWString name;
    std::uint32_t type = 0;
    SysVector<std::uint8_t> data;
};

struct RegistryNode {
    SysWString name;
    SysMap<SysWString, SysUnique<RegistryNode>> children;  // by case-folded name
    SysVector<RegistryValueRecord> values;                 // insertion order
};

using Clock = std::chrono::steady_clock;
using Lock = std::unique_lock<std::mutex>;

struct State {
    std::mutex mutex;
    // Notified on every change that a blocked caller may be waiting for: a
    // message queued, a thread started, blocked or ended, a window destroyed.
    std::condition_variable changed;
    // Counts reset()s: a thread that waits on a window of an earlier desktop
    // fails instead of finding a new window that got the same handle value.
    std::uint64_t generation = 0;

    // Kept across reset(): threads and their handles outlive a test's desktop.
    std::uint32_t nextKernelValue = 0x100;
    SysMap<std::uint32_t, std::shared_ptr<ThreadRecord>> kernelHandles;
    SysMap<std::uint32_t, std::shared_ptr<ThreadRecord>> threads;
    SysMap<std::uint32_t, int> files;  // kernel handle value to the host's file descriptor (the C runtime's on Windows)
    int moduleReferences = 0;

    // Apart from the mutex: a counted call may be one that never takes it.
    std::array<std::atomic<std::uint64_t>, serviceCount> serviceCalls{};
    static_assert(std::tuple_size<decltype(serviceCalls)>::value == static_cast<std::size_t>(Service::count_),
                  "one counter for every service");

    std::array<FaultSlot, faultCount> faults{};
    static_assert(std::tuple_size<decltype(faults)>::value == static_cast<std::size_t>(Fault::count_),
                  "one fault slot for every fault");
    bool dllShutdown = false;
    SysVector<SysString> debugOutput;
    SysVector<os::ConsoleCtrlRoutine> consoleHandlers;  // in the order added

    bool tickFrozen = false;
    std::uint32_t tickBase = 0;
    Clock::time_point tickStart = Clock::now();

    SysMap<std::uint32_t, WindowRecord> windows;
    SysVector<os::WindowHandle> topLevel;  // z-order, topmost first
    SysMap<std::pair<SysWString, std::uint32_t>, ClassRecord> classes;
    SysMap<std::uint32_t, MessageQueue> queues;  // by owning thread id
    SysMap<TimerKey, TimerRecord> timers;
    std::uint64_t timerSerial = 0;
    SysVector<PostedMessage> posted;
    std::uint32_t nextWindowValue = 0x10010;
    std::uint16_t nextAtom = 0xC000;
    std::uint64_t windowSerial = 0;
    std::uint64_t messageSerial = 0;

    SysVector<DeviceRecord> devices;  // plug order
    SysVector<os::DeviceHandle> deviceOrder;
    SysVector<DeviceSpec> plugOnCount;
    std::uint32_t nextDeviceValue = 0x20041;
    SysVector<os::RawInputDevice> registrations;
    SysMap<std::uint32_t, SysVector<std::uint8_t>> rawBlocks;
    std::uint32_t nextRawInputValue = 0xCD0001;
    bool shortenRead = false;
    std::uint32_t shortenTo = 0;
    SysDeque<DefRawInputProcRecord> defRawInputProcCalls;  // the latest defRawInputProcLimit

    SysVector<MonitorRecord> monitors;
    std::uint32_t nextMonitorValue = 0x10001;
    sim::DpiAwareness dpiAwareness = sim::DpiAwareness::unaware;

    SysMap<std::uint32_t, RegistryNode> registryRoots;
    SysMap<std::uint32_t, RegistryNode*> openKeys;
    std::uint32_t regEnumValueCalls = 0;
};

// The one desktop; never destroyed, so that static destructors at exit can
// still reach it.
State& state();

// Counts one call of a service; cheap enough for every call.
inline void countCall(Service service) {
    state().serviceCalls[static_cast<std::size_t>(service)].fetch_add(1, std::memory_order_relaxed);
}

// Coordinates are LONGs that the system adds and subtracts in 32 bits,
// modulo 2^32: a corner plus an extent gives the other corner back even
// where the extent does not fit in a LONG (a rectangle over the whole
// range). The extent as a DWORD, a display mode's width, always fits.
inline std::uint32_t extentOf(std::int32_t low, std::int32_t high) {
    return static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
}
inline std::int32_t longSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t longDifference(std::int32_t a, std::int32_t b) { return static_cast<std::int32_t>(extentOf(b, a)); }

// Consumes one call of an armed fault; true when this call is to fail.
bool failNowLocked(State& s, Fault fault);

// The record of thread `id`, made on first use (for a thread that was not
// started by os::createThread, its windows and queue go when it ends).
ThreadRecord& threadRecordLocked(State& s, std::uint32_t id);
// Releases the raw-input blocks that the thread was handed with its messages.
void releaseRetrievedLocked(State& s, ThreadRecord& t);
// A thread's end as Windows handles it: its windows are destroyed without
// their procedures, its queue and the raw-input blocks it held go away.
void endThreadLocked(State& s, std::uint32_t id);

// Starts the calling thread's count of lock holds afresh, as it is handed
// a message (sim::lockHoldOfThisThread).
void restartLockHolds();

std::uint32_t tickCountLocked(const State& s);
std::uint32_t newKernelValueLocked(State& s);

// The first primary monitor, else the first one; null without monitors.
const MonitorRecord* primaryLocked(const State& s);
// A monitor's rectangle and work area as the process sees them, by its DPI
// awareness (sim::DpiAwareness).
os::Rect seenMonitorRectLocked(const State& s, const MonitorRecord& m);
os::Rect seenWorkAreaLocked(const State& s, const MonitorRecord& m);

WindowRecord* findWindowLocked(State& s, os::WindowHandle window);
void destroyWindowsOfThreadLocked(State& s, std::uint32_t thread);
// What windows.cpp takes from window_geometry.cpp: the caption style that a
// new overlapped window always gets and whose height the client area leaves
// out, and the client area itself.
constexpr std::uint32_t wsCaption = 0x00C00000u;  // WS_BORDER | WS_DLGFRAME
inline bool isChild(const WindowRecord& w) { return w.parent != os::nullWindow; }
// A right-to-left window (WS_EX_LAYOUTRTL): mirrored client coordinates, see
// window_geometry.cpp. A child made by createWindowExW inside one is
// mirrored too, unless the parent has WS_EX_NOINHERITLAYOUT.
constexpr std::uint32_t wsExLayoutRtl = 0x00400000u;
constexpr std::uint32_t wsExNoInheritLayout = 0x00100000u;
bool mirrored(const WindowRecord& w);
// The non-client area that the default window procedure gives a style, in
// the widths Windows 10 draws at 96 DPI: an overlapped window's client area
// starts 8 pixels in and 31 down. Returns the client rectangle relative to
// the window's top-left corner, never inside out.
os::Rect clientAreaOf(std::uint32_t style, std::uint32_t exStyle, std::int32_t width, std::int32_t height);
bool emptyRect(const os::Rect& r);
// Queues a message for the window's owning thread (or for nobody).
void queueMessageLocked(State& s, WindowRecord& window, std::uint32_t message, os::WParam wParam, os::LParam lParam,
                        std::uint32_t rawInput, bool input);
void dropRawInputLocked(State& s, std::uint32_t block);
// Whether getMessageW's range takes `message` (0, 0: every message).
inline bool messageInRange(std::uint32_t message, std::uint32_t filterMin, std::uint32_t filterMax) {
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}
// The filter window itself or one of its descendants; a null filter takes every window.
bool windowMatchesLocked(State& s, os::WindowHandle window, os::WindowHandle filter);

// Timers, for getMessageW: whether a timer of a window of `thread` that the
// filter takes is due; the WM_TIMER of the one due longest (false when none
// is), which moves the timer to its next due tick; how many milliseconds
// until the next such timer falls due while the clock runs (none while it is
// frozen: only a change of the clock brings a timer due then).
bool timerDueLocked(State& s, std::uint32_t thread, os::WindowHandle filter, std::uint32_t filterMin,
                    std::uint32_t filterMax);
bool takeTimerMessageLocked(State& s, std::uint32_t thread, os::WindowHandle filter, std::uint32_t filterMin,
                            std::uint32_t filterMax, os::Message& message);
std::optional<std::uint32_t> msUntilTimerDueLocked(State& s, std::uint32_t thread, os::WindowHandle filter,
                                                   std::uint32_t filterMin, std::uint32_t filterMax);
// A destroyed window's timers go with it.
void forgetTimersLocked(State& s, os::WindowHandle window);
// Queues a message sent to a window of another thread, which that thread's
// getMessageW hands to the window procedure.
void queueSentMessageLocked(State& s, WindowRecord& window, std::uint32_t message, os::WParam wParam,
                            os::LParam lParam);

// Case folding as Windows compares class names, registry names and device
// names: ASCII and Latin-1 letters.
wchar_t foldChar(wchar_t c);
template <class Text>
SysWString foldCase(const Text& text) {
    SysWString folded(text.begin(), text.end());
    for (wchar_t& c : folded) c = foldChar(c);
    return folded;
}
SysWString foldCase(const wchar_t* text);
template <class A, class B>
bool equalFolded(const A& a, const B& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldChar(a[i]) != foldChar(b[i])) return false;
    }
    return true;
}
template <class A>
bool equalFolded(const A& a, const wchar_t* b) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == L'\0' || foldChar(a[i]) != foldChar(b[i])) return false;
    }
    return b[i] == L'\0';
}

// Text for the debugger output: UTF-16 code units or Windows-1252 bytes to UTF-8.
SysString utf8FromUtf16(const wchar_t* text);
SysString utf8FromAnsi(const char* text);

// Closes the host file behind an entry of the file table (closeHandle's
// part of a file handle).
void closeHostFile(int descriptor);

// Copies `text` into a fixed wide field, cut to fit with its terminator.
template <std::size_t N, class Text>
void copyWide(wchar_t (&field)[N], const Text& text) {
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
    for (std::size_t i = n; i < N; ++i) field[i] = L'\0';
}

}  // namespace sim::detail
