#include "input/input_thread.h"

#include "devices/digitizer_enumeration.h"
#include "devices/digitizer_report.h"
#include "input/device_change.h"
#include "input/device_upkeep.h"
#include "input/input_pass_observer.h"
#include "input/raw_input_dispatch.h"
#include "support/heap_buffer.h"

#include <algorithm>
#include <atomic>

namespace {

const wchar_t inputWindowClass[] = L"TEST_M_TOUCH";

// The class is registered for the library's own module, so that it can never
// collide with a class of the application; registration, window creation and
// unregistration all use the same handle.
os::ModuleHandle classModule() { return os::currentModule(); }

void destroyInputWindow(InputState& input) {
    os::destroyWindow(input.inputWindow.load());
    os::unregisterClassW(inputWindowClass, classModule());
    input.inputWindow.store(os::nullWindow);
}

// Only a stop that the library asked for ends the loop: any program may post
// the stop message or a WM_QUIT to a top-level window, or post to the thread,
// and none of that is a request of this library. The loop reads every
// message of the thread, not only the window's: a message posted to no
// window stays on the queue until read, and once the queue holds 10,000 the
// system refuses every further post to the window, the stop message
// included. Read as they come, they can never keep the stop out: a refused
// post means a full queue, whose next message brings the loop round to the
// stop request.
void runMessageLoop(InputState& input) {
    os::Message message{};
    while (!input.stopRequested.load()) {
        const std::int32_t result = os::getMessageW(&message, os::nullWindow, 0, 0);
        if (result < 0) {
            break;
        }
        // A WM_QUIT (result 0) or a message for no window is somebody
        // else's; neither is dispatched, as a thread message has no window
        // procedure to go to.
        if (result == 0 || message.window == os::nullWindow) {
            continue;
        }
        os::translateMessage(&message);
        os::dispatchMessageW(&message);
    }
}

void tearDown(InputState& input) {
    input.clients.clearClients();
    input.scratch.clear();
    // What a client's hold kept back goes with the tables it was for.
    input.carried.clear();
    input.owedTimerSet = false;
    input.owedWhenIdle.store(false);
    input.devices.deviceTable.clear();
    input.devices.leftOutDevices.clear();
    input.readBuffer.release();
    destroyInputWindow(input);
}

// What a client's hold kept back goes out now if no client holds the lock;
// the timer runs while anything is still owed. Cheap when nothing is: after
// every message that may have made something owed.
void publishOwed(InputState& input) noexcept {
    if (input.carried.empty() && !input.digitizersOwed && !input.owedTimerSet) {
        return;
    }
    bool owed = false;
    try {
        owed = !publishCarried(input.delivery());
    } catch (...) {
        // Out of memory in a carried report's hold: that report is lost.
        owed = !input.carried.empty();
    }
    owed = !publishOwedDigitizers(input) || owed;
    const os::WindowHandle window = input.inputWindow.load();
    if (input.owedWhenIdle.load(std::memory_order_relaxed) != owed) {
        input.owedWhenIdle.store(owed);
    }
    if (owed && !input.owedTimerSet && window != os::nullWindow) {
        input.owedTimerSet = os::setTimer(window, owedTimer, owedTimerMs);
    } else if (!owed && input.owedTimerSet) {
        os::killTimer(window, owedTimer);
        input.owedTimerSet = false;
    }
}

void handleInput(InputState& input, os::LParam lParam) {
    const auto rawInput = static_cast<os::RawInputHandle>(static_cast<std::uint32_t>(lParam));
    std::uint32_t size = 0;
    os::getRawInputData(rawInput, os::ridInput, nullptr, &size, sizeof(os::RawInputHeader));
    CQXReusedHeapBuffer& buffer = input.readBuffer;
    if (!buffer.reserve(size)) {
        return;
    }
    const std::uint32_t read =
        os::getRawInputData(rawInput, os::ridInput, buffer.get(), &size, sizeof(os::RawInputHeader));
    if (read != size) {
        os::outputDebugStringW(L"GetRawInputData does not return correct size !\n");
    }
    // Only what was read is looked at, and never more than the buffer holds.
    const std::size_t filled = read == os::rawInputError ? 0 : std::min(read, size);
    try {
        dispatchRawInput(input, buffer.as<std::uint8_t>(), filled);
    } catch (...) {
        // Out of memory while the report was handled: the report is lost,
        // the window and the thread go on.
    }
    void* const blocks[1] = {buffer.get()};
    os::defRawInputProc(blocks, 1, sizeof(os::RawInputHeader));
}

bool createInputWindow(InputState& input) {
    os::WndClassEx windowClass{};
    windowClass.size = sizeof(windowClass);
    windowClass.style = os::csHRedraw | os::csVRedraw;
    windowClass.windowProc = &inputWindowProc;
    windowClass.instance = classModule();
    windowClass.background = os::getStockObject(os::blackBrush);
    windowClass.className = inputWindowClass;
    if (os::registerClassExW(&windowClass) == 0) {
        return false;
    }
    const os::WindowHandle window =
        os::createWindowExW(0, inputWindowClass, L"", 0, 10, 10, 10, 10, os::nullWindow, 0, classModule(), nullptr);
    input.inputWindow.store(window);
    if (window == os::nullWindow) {
        os::unregisterClassW(inputWindowClass, classModule());
        return false;
    }
    os::setWindowLongW(window, os::gwlUserData, reinterpret_cast<os::LongPtr>(&input));
    return true;
}

}  // namespace

bool registerForTouchScreens(os::WindowHandle window) {
    // Told of arrivals and removals too, so that a touch screen unplugged
    // mid-stroke has its contacts ended. A system that does not know the
    // flag refuses the whole registration; input alone is still worth
    // having there.
    os::RawInputDevice device{usagePageDigitizer, usageTouchScreen, os::ridevInputSink | os::ridevDevNotify, window};
    if (os::registerRawInputDevices(&device, 1, sizeof(device))) {
        return true;
    }
    device.flags = os::ridevInputSink;
    return os::registerRawInputDevices(&device, 1, sizeof(device));
}

namespace {

// A touch screen plugged in between the device list's count and its read
// fails the read with ERROR_INSUFFICIENT_BUFFER. Later on the next report of
// the new handle reads the list again; at start a failure would end the
// thread while the library reports itself started, so the list is read
// again a few times.
bool enumerateAtStart(InputState& input) {
    constexpr int attempts = 4;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (enumerateDigitizers(input)) {
            return true;
        }
        if (os::getLastError() != os::errorInsufficientBuffer) {
            return false;
        }
    }
    return false;
}

void runInput(InputState& input) {
    if (!enumerateAtStart(input)) {
        return;
    }
    reportDigitizers(input.devices.deviceTable);
    if (!createInputWindow(input)) {
        return;
    }
    if (!registerForTouchScreens(input.inputWindow.load())) {
        destroyInputWindow(input);
        return;
    }
    // The list of the start, should a client have held the lock then.
    publishOwed(input);
    // A stop asked for before the window existed could not be posted; the
    // window is published before this check, so a stop is either posted to
    // it or seen here.
    if (!input.stopRequested.load()) {
        runMessageLoop(input);
    }
    tearDown(input);
}

}  // namespace

void runInputThread(InputState& input) {
    runInput(input);
    // However the thread ended, torn down or at its setup (when the table
    // may still hold what it found), a library without its input thread
    // hears no digitizer, and says so.
    withdrawDigitizers(input);
}

std::uint32_t inputThreadEntry(void* parameter) {
    auto& input = *static_cast<InputState*>(parameter);
    runInputThread(input);
    // From here on the input state may be gone: an unload no longer waits.
    input.inputThreadLeaving.store(true);
    os::freeLibraryAndExitThread(os::currentModule(), 0);
    return 0;
}

os::LResult inputWindowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam) {
    if (message == os::wmDisplayChange) {
        // Sent to every top-level window, which the input window is, after
        // a rotation, a resolution change or a new monitor layout: without
        // it every digitizer would keep its old rectangle and orientation
        // until the next start.
        if (auto* input = reinterpret_cast<InputState*>(os::getWindowLongW(window, os::gwlUserData))) {
            followDisplayChange(*input);
            publishOwed(*input);
        }
        return os::defWindowProcW(window, message, wParam, lParam);
    }
    if (message == os::wmInputDeviceChange) {
        if (auto* input = reinterpret_cast<InputState*>(os::getWindowLongW(window, os::gwlUserData))) {
            const auto device = static_cast<os::DeviceHandle>(static_cast<std::uint32_t>(lParam));
            handleDeviceChange(*input, wParam, device);
            publishOwed(*input);
        }
        return 0;
    }
    if (message == CQXClientTables::releasedMessage || (message == os::wmTimer && wParam == owedTimer)) {
        // A client let go of the lock that kept reports back, or the timer
        // that stands in for its wake: they go out now, though no report
        // comes after them.
        if (auto* input = reinterpret_cast<InputState*>(os::getWindowLongW(window, os::gwlUserData))) {
            publishOwed(*input);
        }
        return 0;
    }
    if (message == os::wmClose) {
        // Any program may post a close to a top-level window (a restart
        // manager, a polite kill); by default the window would go and touch
        // input would stop while the library still says it is started. The
        // library stops itself through its own message only.
        return 0;
    }
    if (message != os::wmInput) {
        return os::defWindowProcW(window, message, wParam, lParam);
    }
    // Seen by a benchmark's observer in the tools' build; nothing in the DLL's.
    [[maybe_unused]] const CQXInputPassWatch pass;
    auto* input = reinterpret_cast<InputState*>(os::getWindowLongW(window, os::gwlUserData));
    if (input != nullptr) {
        handleInput(*input, lParam);
        publishOwed(*input);
    }
    return 0;
}
