// The terms of the simulated desktop: the monitors, devices and windows that
// tests and tools describe it with, the services it counts and the faults it
// can be made to have, and the records of what the library did with it. The
// desktop keeps its own state in these terms, so they stand apart from its
// control interface (desktop.h), which the state does not need.
#pragma once

#include "platform/os.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct MonitorSpec {
    std::wstring deviceName;  // e.g. L"\\\\.\\DISPLAY1"
    // Position and size of the current mode in physical pixels of the
    // virtual screen, as EnumDisplaySettingsW gives them to every process.
    os::Rect rect;
    bool primary = false;
    std::uint32_t orientation = os::dmdoDefault;  // dmDisplayOrientation of the current mode
    // Some display drivers leave DM_DISPLAYORIENTATION out of dmFields.
    bool reportsOrientationField = true;
    // Work area in physical pixels; an empty rectangle means the whole monitor.
    os::Rect work{0, 0, 0, 0};
    // The display's scale in percent, as the display settings offer it (100,
    // 125, 150, 200, ...). Only a DPI-unaware process sees it (DpiAwareness).
    std::uint32_t scale = 100;
};

// How the process sees scaled displays (PROCESS_DPI_AWARENESS); one setting
// for the whole process, as SetProcessDpiAwareness makes it.
//
// A DPI-unaware process, the default and what most applications that load a
// 32-bit DLL are, is shown a virtualized desktop: MonitorFromPoint,
// GetMonitorInfoW and the desktop window work in logical pixels, the mode's
// size divided by the monitor's scale (a 2560-pixel-wide mode at 150 % is
// 1707 wide), while EnumDisplaySettingsW still reports the physical mode.
// Windows lays the logical monitors out anew; the simulation keeps each
// monitor's top-left corner where the mode has it, which keeps the logical
// monitors from overlapping, and that is all a test needs of their layout.
// A per-monitor aware process sees the physical pixels everywhere.
//
// A process's windows lie where the process put them, in the coordinates
// it sees: windows of the tests are placed in those coordinates, and the
// window services return them unchanged, except the desktop window, which
// covers the primary monitor as the process sees it.
enum class DpiAwareness {
    unaware,          // PROCESS_DPI_UNAWARE
    perMonitorAware,  // PROCESS_PER_MONITOR_DPI_AWARE
};

struct DeviceSpec {
    std::uint32_t type = os::rimTypeHid;
    std::uint16_t usagePage = 0x0D;
    std::uint16_t usage = 0x04;
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    std::uint32_t versionNumber = 0;
    std::string name;  // device interface path, as GetRawInputDeviceInfoA gives it
};

// The desktop window, the root of every top-level window: WindowFromPoint
// gives it for a point on a monitor that no window covers, and GetAncestor
// with GA_PARENT for a top-level window. It is no window of any thread here:
// it cannot be destroyed or changed, and what is posted to it is dropped.
constexpr os::WindowHandle desktopWindow{0x10008};

// A window as a test places it, without a window class or procedure. Unlike
// createWindowExW, which derives the frame from the style, this takes the
// client rectangle as given, and the style as given (a child of a
// right-to-left window is right-to-left only when its exStyle says so).
// An exStyle with WS_EX_LAYOUTRTL mirrors the window's client x, as
// createWindowExW's does: see ScreenToClient in window_geometry.cpp.
struct WindowSpec {
    std::wstring className;  // empty: a plain window of a built-in class
    std::wstring title;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    os::Rect rect{0, 0, 0, 0};    // window rectangle, screen coordinates (parent's client for children)
    os::Rect client{0, 0, 0, 0};  // client rectangle relative to the window's top-left; empty: whole window
    os::WindowHandle parent{};
};

// One message as posted, in posting order; see postedMessages().
struct PostedMessage {
    os::WindowHandle window;
    std::uint32_t message;
    os::WParam wParam;
    os::LParam lParam;
    bool delivered;  // false when the post failed (no such window)
};

// One DefRawInputProc call, with what it was given: the count and header
// size as passed, and each RAWINPUT the array points to, copied for as many
// bytes as its header's dwSize says but never beyond the largest block that
// the calling thread's getMessageW handed out with its current WM_INPUT.
struct DefRawInputProcCall {
    std::int32_t count;
    std::uint32_t headerSize;
    std::vector<std::vector<std::uint8_t>> blocks;  // one per pointer; empty for a null one
};

// Services that can be made to fail. Each arm() makes the next `count` calls
// of that service fail after `skip` successful ones, the way Windows fails
// them (return value and last error as documented).
enum class Fault {
    createThread,         // CreateThread returns null
    registerClass,        // RegisterClassExW returns 0
    createWindow,         // CreateWindowExW returns null
    registerRawInput,     // RegisterRawInputDevices returns FALSE
    deviceListCount,      // GetRawInputDeviceList count query returns -1
    deviceInfo,           // GetRawInputDeviceInfoA(RIDI_DEVICEINFO) returns -1
    deviceName,           // GetRawInputDeviceInfoA(RIDI_DEVICENAME) returns -1
    heapAlloc,            // HeapAlloc returns null
    getMessage,           // GetMessageW returns -1
    postMessage,          // PostMessageW returns FALSE
    monitorInfo,          // GetMonitorInfoW returns FALSE
    displaySettings,      // EnumDisplaySettingsW returns FALSE
    regOpenKey,           // RegOpenKeyExW returns ERROR_ACCESS_DENIED
    regQueryInfoKey,      // RegQueryInfoKeyW returns ERROR_ACCESS_DENIED, outputs untouched
    regEnumValue,         // RegEnumValueW returns ERROR_MORE_DATA (the value name grew)
    multiByteToWideChar,  // returns 0
    wideCharToMultiByte,  // returns 0
    performanceCounter,   // QueryPerformanceFrequency / Counter return FALSE (no counter)
    windowRect,           // GetWindowRect returns FALSE, the rectangle untouched
    screenToClient,       // ScreenToClient returns FALSE, the point untouched
    writeFile,            // WriteFile returns FALSE with ERROR_DISK_FULL, nothing written
    flushFileBuffers,     // FlushFileBuffers returns FALSE with ERROR_IO_DEVICE
    regCreateKey,         // RegCreateKeyExW returns ERROR_ACCESS_DENIED (as for HKLM without elevation)
    regSetValue,          // RegSetValueExW returns ERROR_ACCESS_DENIED, nothing written
    setTimer,             // SetTimer returns 0 with ERROR_NOT_ENOUGH_QUOTA, and no timer set
    count_,               // not a fault: the number of faults, so new ones go above it
};

// Services whose calls the desktop counts (CQXDesktop::serviceCalls), named as
// in os.h. count_ is no service: the number of them.
enum class Service {
    getWindowRect,
    windowFromPoint,
    getWindowLongW,
    getAncestor,
    ptInRect,
    screenToClient,
    postMessageW,
    getTickCount,
    writeFile,
    flushFileBuffers,
    getRawInputData,
    defRawInputProc,
    getRawInputDeviceList,  // the count query and the read alike
    heapAlloc,              // refused or not: what a benchmark counts as the seam's allocations
    count_
};

// A count for CQXDesktop::arm: every call fails until the fault is disarmed.
constexpr std::uint32_t everyCall = 0xFFFFFFFFu;

}  // namespace sim
