// Control interface of the simulated desktop that implements os.h on the host.
//
// Tests and tools set up monitors, windows, digitizers and registry values
// here, make digitizers send reports, inject failures, and read back what the
// library did (debugger output, posted messages). The simulation behaves like
// Windows where the library depends on it; the contract tests in
// tests/contract run the same checks against it and against the real services.
//
// One desktop exists per process (sim::desktop()). It is safe to use from any
// thread; the library's input thread is a real thread running against it.
#pragma once

#include "platform/os.h"
#include "platform/sim/desktop_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class CQXDesktop {
public:
    // Back to an empty desktop: no monitors, windows, classes, devices,
    // registrations, registry values, queued messages, faults or output; the
    // tick count running from 0; a DPI-unaware process. Threads still
    // running are not touched.
    void reset();

    // Monitors, in the order added; the first primary one is the primary.
    os::MonitorHandle addMonitor(const MonitorSpec& spec);
    // Changes a monitor's current mode (its rectangle in physical pixels)
    // and orientation, as the display settings apply a rotation, a new
    // resolution or a monitor moved in the layout, and sends WM_DISPLAYCHANGE
    // (wParam 32 bits per pixel, lParam the primary monitor's width and height
    // as the process sees them) to every top-level window that has a window
    // procedure. The calling thread's windows get it at once; the windows of
    // other threads get it as Windows delivers a sent message, inside their
    // thread's next getMessageW, never as a message that getMessageW returns.
    // False, with nothing sent, for a monitor that does not exist.
    bool setDisplayMode(os::MonitorHandle monitor, const os::Rect& rect, std::uint32_t orientation);
    // Back to DpiAwareness::unaware on reset().
    void setDpiAwareness(DpiAwareness awareness);

    // Digitizers and other raw-input devices. Handles are assigned in
    // increasing order; the device list reports devices in the order given by
    // setDeviceListOrder (default: plug order).
    //
    // As on Windows, a window registered for the device's usage with
    // RIDEV_DEVNOTIFY is posted WM_INPUT_DEVICE_CHANGE: GIDC_ARRIVAL when a
    // device is plugged (also by plugOnNextDeviceCount), GIDC_REMOVAL when it
    // is unplugged, the device handle in lParam; and a registration made with
    // the flag is posted an arrival for every device of its usage present
    // then, in device-list order.
    os::DeviceHandle plugDevice(const DeviceSpec& spec);
    void unplugDevice(os::DeviceHandle device);
    void setDeviceListOrder(const std::vector<os::DeviceHandle>& order);
    // Plugs `spec` right after the next device-count query, so that the list
    // read that follows it finds more devices than it made room for.
    void plugOnNextDeviceCount(const DeviceSpec& spec);

    // Sends one WM_INPUT, RIM_TYPEHID, from `device` to the window registered
    // for the device's usage page and usage (RIDEV_INPUTSINK: wParam
    // RIM_INPUTSINK). Several reports of the same size make one batched
    // block (dwCount > 1). Returns false when no window takes the input.
    bool sendReports(os::DeviceHandle device, const std::vector<std::vector<std::uint8_t>>& reports);
    bool sendReport(os::DeviceHandle device, const std::vector<std::uint8_t>& report);
    // The WM_INPUT that sendReport would queue for one report, handed to the
    // calling thread instead, as if its own getMessageW had just retrieved
    // it: its block stays readable until the thread's next receiveReport or
    // getMessageW. Dispatched (os::dispatchMessageW), it runs the registered
    // window's procedure on the calling thread, while the window's own thread
    // stays idle: one thread drives the library's whole input path, without
    // switching to the input thread and back for every report. False, with
    // nothing handed out, when no window takes the input.
    bool receiveReport(os::DeviceHandle device, const std::vector<std::uint8_t>& report, os::Message& message);
    // Sends a block as given, with a RAWHID header that need not agree with the
    // bytes that follow it (for robustness tests).
    bool sendRawHidBlock(os::DeviceHandle device, std::uint32_t sizeHid, std::uint32_t count,
                         const std::vector<std::uint8_t>& bytes);
    // Keeps `block`, a whole RAWINPUT as sim::rawHidBlock makes it, readable
    // through getRawInputData under the handle returned until reset(), with
    // no WM_INPUT queued for it: for a benchmark that hands the input
    // window's procedure its WM_INPUT itself, as the message loop would,
    // again and again with the same block.
    os::RawInputHandle holdRawInputBlock(const std::vector<std::uint8_t>& block);
    // Sends a WM_INPUT whose block is of another type (keyboard, mouse).
    bool sendNonHidInput(os::DeviceHandle device, std::uint32_t type);
    // The next GetRawInputData that copies a block copies only `bytes` bytes
    // and returns that count (a short read).
    void shortenNextRawInputRead(std::uint32_t bytes);
    // The DefRawInputProc calls since reset() or clearDefRawInputProcCalls(),
    // in call order; the latest 10000 of them.
    std::vector<DefRawInputProcCall> defRawInputProcCalls() const;
    void clearDefRawInputProcCalls();

    // Windows created by the test itself (owned by no thread's queue unless a
    // thread calls getMessage for them). Returns the window's handle. Its
    // place in the z-order is the one createWindowExW gives: a new top-level
    // window above the others of its kind (WS_EX_TOPMOST or not, the topmost
    // ones above all others), a new child below its older siblings.
    os::WindowHandle createWindow(const WindowSpec& spec);
    // Windows of a class that exist now, in creation order.
    std::vector<os::WindowHandle> windowsOfClass(const std::wstring& className) const;
    bool windowIsVisible(os::WindowHandle window) const;
    bool classIsRegistered(const std::wstring& className) const;
    // Raw-input registrations in force: usage page, usage, flags, target.
    std::vector<os::RawInputDevice> rawInputRegistrations() const;

    // Registry (all roots). Paths use backslashes and are matched without
    // regard to case. Values keep their insertion order for enumeration.
    //
    // The desktop is 64-bit Windows and the library a 32-bit process on it:
    // regOpenKeyExW on HKEY_LOCAL_MACHINE\SOFTWARE\... without KEY_WOW64_64KEY
    // reads the 32-bit view, which Windows keeps under SOFTWARE\WOW6432Node.
    // The paths here name keys where Windows stores them, as the 64-bit view
    // shows them: a value meant for the 32-bit view goes under
    // L"SOFTWARE\\WOW6432Node\\...".
    void setRegistryValue(os::RegistryKey root, const std::wstring& path, const std::wstring& name, std::uint32_t type,
                          const std::vector<std::uint8_t>& data);
    void setRegistryString(os::RegistryKey root, const std::wstring& path, const std::wstring& name,
                           const std::wstring& value, std::uint32_t type = os::regSz);
    void createRegistryKey(os::RegistryKey root, const std::wstring& path);
    // Removes a key with its subkeys and values. Handles still open on it
    // stay open, and reading through them fails as Windows fails it
    // (ERROR_KEY_DELETED).
    void deleteRegistryKey(os::RegistryKey root, const std::wstring& path);
    // How many RegEnumValueW calls have been made (to see where a search stopped).
    std::uint32_t regEnumValueCalls() const;

    // The ANSI code page is Windows-1252; its default character is '?'.

    // Tick count: runs with real time from reset() unless frozen. Window
    // timers (os::setTimer) fall due on it: with the clock frozen, a timer
    // comes due only as the clock is set or advanced, and a thread waiting
    // in getMessageW then takes its WM_TIMER (waitUntilIdle waits for that).
    void setTickCount(std::uint32_t ms);  // freezes the clock at ms
    void advanceTickCount(std::uint32_t ms);
    void runTickCount();  // lets the clock run on from its current value

    void arm(Fault fault, std::uint32_t count = 1, std::uint32_t skip = 0);
    void disarm(Fault fault);

    // Calls of each service since reset() or resetServiceCalls(), failed
    // ones included, from every thread. Readable while other threads call.
    std::uint64_t serviceCalls(Service service) const;
    void resetServiceCalls();

    // A console control event (os::ctrlCEvent, ctrlBreakEvent,
    // ctrlCloseEvent) as the console delivers it: the handlers added with
    // setConsoleCtrlHandler, the last added first, until one returns true.
    // Windows runs them on a thread of its own; here they run on the calling
    // thread, so that a test knows when they are done. False when none
    // handled it (Windows would then end the process).
    bool sendConsoleCtrlEvent(std::uint32_t ctrlType);

    // Debugger output: one entry per OutputDebugString call, in call order
    // (wide text converted to UTF-8).
    // ANSI text is converted from Windows-1252 to UTF-8 as well, so that every
    // entry reads as a debugger shows it.
    std::vector<std::string> debugOutput() const;
    void clearDebugOutput();

    // Every PostMessageW made since reset() or clearPostedMessages().
    std::vector<PostedMessage> postedMessages() const;
    void clearPostedMessages();

    // PostThreadMessageW as another program makes it: a message for no
    // window on the queue of the thread, within the same limit as every
    // post. False, with nothing queued, when the thread has no queue yet or
    // its queue is full. Not recorded among postedMessages().
    bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, os::WParam wParam, os::LParam lParam);

    // Blocks until every thread created through os::createThread has either
    // ended or is waiting in getMessageW with nothing left to retrieve.
    // Returns false after timeoutMs if that state is not reached.
    bool waitUntilIdle(std::uint32_t timeoutMs = 10000);

    // References taken with getModuleHandleExW and not yet released.
    int moduleReferences() const;
    void setDllShutdownInProgress(bool value);

    // Files (os::createFileA) are the host's own: the name's bytes are a
    // host path as given, a CREATE_NEW is an exclusive creation, and
    // flushFileBuffers is fsync. The host has no share modes.

    // Number of live kernel handles (threads and files not yet closed), to
    // find leaks.
    std::size_t openKernelHandles() const;

    // Registry keys opened with regOpenKeyExW and not yet closed.
    std::size_t openRegistryKeys() const;
    // RAWINPUT blocks still held: queued, or handed out by a thread's
    // getMessageW and not yet released by its next one.
    std::size_t liveRawInputBlocks() const;
};

CQXDesktop& desktop();

// The number of the calling thread's hold of critical sections that it is
// in now, counted from 1 since its getMessageW last handed it a message (a
// section entered while another is held belongs to that hold); 0 while it
// holds none. The library routes, tracks and classifies a report in one
// hold of its lock, which a test can see here.
std::uint32_t lockHoldOfThisThread();

// How many threads wait in enterCriticalSection at this moment for a section
// that another thread holds: a test that started a call on another thread
// can tell when that call has come to the library's lock and waits there.
std::uint32_t threadsWaitingForSections();

}  // namespace sim
