// A capture in progress: a hidden window of its own on a thread of its own,
// registered for the raw input of every touch screen as the library's input
// window is, writing every report of every block it gets to a recording.
//
// Each line is handed to the system as it is written, so a crash of the
// program loses nothing written. A power loss loses what the system has not
// put on the disk yet; the capture has it do so for the first line at once,
// then at most once a second while reports come (a flush to the disk per
// report would cost a spinning disk more than a thousand reports a second
// leave it), and at the end.
#pragma once

#include "desktop_snapshot.h"
#include "live_view.h"
#include "recording/recording.h"
#include "recording_file.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace capture {

// Ends the capture's message loop; posted by requestStop.
constexpr std::uint32_t QXC_STOPCAPTURE = os::wmUser + 0x81;
// Has the capture put what it wrote on the disk if a second has passed
// since it last did; posted while a thread waits in waitForEnd, so that the
// last reports before a pause do not wait for the next report.
constexpr std::uint32_t QXC_MAKEDURABLE = os::wmUser + 0x82;

// How long written lines may wait, at most, before they are put on the disk
// while the capture runs.
constexpr std::uint32_t durableEveryMs = 1000;

class CQXCaptureSession {
public:
    // Writes the recording's first line and puts it on the disk at once (a
    // failure leaves file.stream() bad). Throws recording::CQXRecordingError for
    // a desktop the format cannot hold. `show`: each report is also printed
    // there as it arrives, decoded (live_view.h).
    CQXCaptureSession(CQXRecordingFile& file, DesktopSnapshot snapshot, std::ostream* show = nullptr);
    // Shows the reports on `show` and records nothing.
    CQXCaptureSession(DesktopSnapshot snapshot, std::ostream& show);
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
    // True when the thread has ended within `milliseconds`. While it waits
    // it posts QXC_MAKEDURABLE, when lines are not on the disk yet, at once
    // and then every quarter of a second.
    bool waitForEnd(std::uint32_t milliseconds);

    const DesktopSnapshot& snapshot() const noexcept { return snapshot_; }
    // After the end: what went wrong, or "" when the capture ran until it was
    // stopped.
    const std::string& failure() const noexcept { return failure_; }
    std::uint64_t reportsWritten() const noexcept { return reportsWritten_.load(); }
    // Reports of a device that no line describes (one that is not a touch
    // screen of the library's, or was unplugged): counted, not written.
    std::uint64_t reportsOfUnknownDevices() const noexcept { return unknownReports_.load(); }

private:
    static std::uint32_t threadEntry(void* parameter);
    static bool consoleEvent(std::uint32_t ctrlType);
    static os::LResult windowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam);
    void run();
    void runMessageLoop(os::WindowHandle window);
    void handleInput(os::LParam lParam);
    // WM_INPUT_DEVICE_CHANGE: an arrival or a removal line.
    void handleDeviceChange(os::WParam change, os::DeviceHandle device);
    // The recording id of a touch screen plugged in now, or null.
    const std::string* presentId(os::DeviceHandle device) const;
    const CapturedDigitizer* presentDigitizer(os::DeviceHandle device) const;
    void writeLine(const recording::RecordedReport& line);
    void fail(const std::string& why);
    // Capture thread only.
    void makeDurableIfDue();
    void makeDurable();
    void requestDurability();

    // Where the lines go when no file is given: nowhere.
    class CQXDiscard : public std::streambuf {
    protected:
        int_type overflow(int_type c) override { return c; }
    };

    CQXRecordingFile* file_;  // null: nothing is recorded
    CQXDiscard discardBuffer_;
    std::ostream discard_{&discardBuffer_};
    std::ostream& out_;
    std::unique_ptr<CQXLiveView> show_;
    DesktopSnapshot snapshot_;
    recording::CQXRecordingWriter writer_;
    os::KernelHandle thread_{};
    bool consoleHandler_ = false;
    std::atomic<os::WindowHandle> window_{os::nullWindow};
    std::atomic<bool> stopRequested_{false};
    bool stopping_ = false;  // capture thread only
    std::string failure_;    // capture thread until the end
    // The touch screens plugged in at the line in hand: those of the first
    // line, then those that arrived since; capture thread only.
    std::vector<CapturedDigitizer> present_;
    std::size_t digitizersNamed_ = 0;  // ids "touch1" ... given so far
    std::atomic<std::uint64_t> reportsWritten_{0};
    std::atomic<std::uint64_t> unknownReports_{0};
    std::atomic<bool> notDurable_{false};  // lines written since the last flush to the disk
    std::uint32_t durableTick_ = 0;        // the tick count of that flush; capture thread only
};

}  // namespace capture
