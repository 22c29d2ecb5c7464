// A capture in progress: a hidden window of its own on a thread of its own,
// registered for the raw input of every touch screen as the library's input
// window is, writing every report of every block it gets to a recording,
// each line flushed as it is written.
#pragma once

#include "desktop_snapshot.h"
#include "recording/recording.h"

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>

namespace capture {

// Ends the capture's message loop; posted by requestStop.
constexpr std::uint32_t QXC_STOPCAPTURE = os::wmUser + 0x81;

class CQXCaptureSession {
public:
    // Writes the recording's first line at once. Throws
    // scenario::RecordingError for a desktop the format cannot hold.
    CQXCaptureSession(std::ostream& out, DesktopSnapshot snapshot);
    // Stops the capture and waits for its thread.
    ~CQXCaptureSession();
    CQXCaptureSession(const CQXCaptureSession&) = delete;
    CQXCaptureSession& operator=(const CQXCaptureSession&) = delete;

    // Starts the thread, which makes the window, registers it and runs its
    // message loop until stopped, and makes the console's Ctrl+C, Ctrl+Break
    // and close stop it (one capture at a time). False when no thread could
    // be made.
    bool start();
    // Whether the console's events stop this capture.
    bool stopsOnConsoleEvents() const noexcept { return consoleHandler_; }
    // From any thread, also before the window exists; the loop ends after
    // the message in hand.
    void requestStop();
    // True when the thread has ended within `milliseconds`.
    bool waitForEnd(std::uint32_t milliseconds);

    const DesktopSnapshot& snapshot() const noexcept { return snapshot_; }
    // After the end: what went wrong, or "" when the capture ran until it was
    // stopped.
    const std::string& failure() const noexcept { return failure_; }
    std::uint64_t reportsWritten() const noexcept { return reportsWritten_.load(); }
    // Reports of a device the first line does not list (plugged in after the
    // start): the format cannot name them, so they are counted, not written.
    std::uint64_t reportsOfUnknownDevices() const noexcept { return unknownReports_.load(); }

private:
    static std::uint32_t threadEntry(void* parameter);
    static bool consoleEvent(std::uint32_t ctrlType);
    static os::LResult windowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam);
    void run();
    void runMessageLoop(os::WindowHandle window);
    void handleInput(os::LParam lParam);
    void fail(const std::string& why);

    std::ostream& out_;
    DesktopSnapshot snapshot_;
    scenario::RecordingWriter writer_;
    os::KernelHandle thread_{};
    bool consoleHandler_ = false;
    std::atomic<os::WindowHandle> window_{os::nullWindow};
    std::atomic<bool> stopRequested_{false};
    bool stopping_ = false;  // capture thread only
    std::string failure_;    // capture thread until the end
    std::atomic<std::uint64_t> reportsWritten_{0};
    std::atomic<std::uint64_t> unknownReports_{0};
};

}  // namespace capture
