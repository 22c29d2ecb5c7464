// A recording's desktop set up on the simulated desktop, the library started
// on it with its real input thread, and each report sent through the real
// WM_INPUT path: the input window's procedure, GetRawInputData and the
// dispatch of the block, run on the replay's own thread (the input thread
// idle meanwhile) or, threaded, by the input thread out of its message loop.
// What the report caused is read back the way an application reads it: the
// exported fetch functions and the posted messages.
#pragma once

#include "devices/digitizer_info.h"
#include "qxtouch.h"
#include "recording/recording.h"
#include "report_witness.h"
#include "slice_collector.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace replay {

struct ReplayWindow {
    std::string name;
    os::WindowHandle handle{};
    bool touches = false;
    bool gestures = false;
    bool child = false;               // WS_CHILD: inside its parent
    os::Rect windowRect{0, 0, 0, 0};  // screen coordinates
    os::Rect clientRect{0, 0, 0, 0};  // screen coordinates: records are relative to its top-left
};

// A digitizer as the library entered it in its device table, and why it was
// placed where it was.
struct PlacedDigitizer {
    std::string id;
    DigitizerInfo info;
    std::string reason;
};

constexpr std::size_t noWindow = std::numeric_limits<std::size_t>::max();

struct WindowTouch {
    std::size_t window;  // index into CQXReplaySession::windows()
    TouchPoint touch;
};

struct WindowGesture {
    std::size_t window;
    GestureEvent event;
    // Index into ReportEffects::slices of the slice that queued it, when
    // slices are observed; noSlice otherwise.
    std::size_t slice;
};
constexpr std::size_t noSlice = std::numeric_limits<std::size_t>::max();

struct Notification {
    std::size_t window;  // noWindow: a window the recording does not name
    os::WindowHandle handle;
    std::uint32_t message;
};

// Everything one report caused, in output order. Reused from report to report
// so that a long recording allocates nothing once it runs.
struct ReportEffects {
    std::size_t report = 0;  // 0-based among the lines after the first
    std::uint32_t tick = 0;
    // A report, or a digitizer plugged in or unplugged; for the latter two,
    // its recording id.
    recording::RecordedKind kind = recording::RecordedKind::report;
    std::string digitizer;
    // A report: its digitizer's id, its length and its first byte (the
    // report id).
    std::string reportDigitizer;
    std::size_t reportSize = 0;
    std::uint8_t reportId = 0;
    // An arrival that the library entered in its device table: where it put
    // the digitizer and why.
    std::optional<PlacedDigitizer> entered;
    std::vector<WindowTouch> touches;
    std::vector<WindowGesture> gestures;
    std::vector<Notification> notifications;
    std::vector<ObservedSlice> slices;
    bool slicesComplete = true;
    // What the library's stages made of the report, when fates are observed.
    std::vector<ReportFate> fates;
    bool fatesComplete = true;
};

// The library did something the replay cannot go on from (no start, a
// thread that does not settle).
class CQXReplayFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which thread runs a report's WM_INPUT. Both give the same effects.
enum class ReportThread {
    // The replay's: the message goes straight to the input window's
    // procedure, without two thread switches per report.
    replay,
    // The library's input thread, out of its message loop, as in an
    // application; the replay waits until the thread is idle again.
    input,
};

class CQXReplaySession {
public:
    // Sets up the desktop and starts the library. `observe`: collect the
    // classifier's slices (for --explain and the picture). `witness`: collect
    // what the stages made of each report (for --why). Arrivals and removals
    // always reach the library through its input thread.
    CQXReplaySession(const recording::RecordedDesktop& desktop, bool observe, bool witness = false,
                     ReportThread reportThread = ReportThread::replay);
    // Stops the library.
    ~CQXReplaySession();
    CQXReplaySession(const CQXReplaySession&) = delete;
    CQXReplaySession& operator=(const CQXReplaySession&) = delete;

    // In the order records are printed: recording order, or monitor order
    // for the windows the replay made.
    const std::vector<ReplayWindow>& windows() const noexcept { return windows_; }
    // In the device table's order.
    const std::vector<PlacedDigitizer>& digitizers() const noexcept { return digitizers_; }
    // The recording's id of the digitizer with this device handle value, or
    // "" for a handle the recording did not plug.
    const std::string& digitizerId(std::uint32_t deviceHandle) const;
    // Index into windows() of the window with this handle, or noWindow.
    std::size_t windowOf(os::WindowHandle window) const;
    // True when the library registered for raw input and took the reports.
    bool takesInput() const noexcept { return takesInput_; }

    // Sends one report, or plugs or unplugs a digitizer, and gathers what it
    // caused into `effects`.
    void replay(std::size_t index, const recording::RecordedReport& report, ReportEffects& effects);

private:
    // Where each window and its client area are on the screen.
    void measureWindows(const recording::RecordedDesktop& desktop);
    void readDeviceTable();
    // The device table's entry of `device`, if the library entered it.
    std::optional<PlacedDigitizer> placedOf(os::DeviceHandle device) const;
    void changeDevices(const recording::RecordedReport& line, ReportEffects& effects);
    void fetchTouches(ReportEffects& effects);
    void fetchGestures(ReportEffects& effects);
    void readNotifications(ReportEffects& effects);

    std::vector<ReplayWindow> windows_;
    std::unordered_map<std::uint32_t, std::size_t> windowOfHandle_;
    std::unordered_map<std::string, os::DeviceHandle> deviceOfId_;
    // Every digitizer described so far, for one plugged in again.
    std::unordered_map<std::string, recording::RecordedDigitizer> describedOfId_;
    // The digitizers plugged in, and the one unplugged at the line in hand.
    std::unordered_map<std::uint32_t, std::string> idOfDevice_;
    std::optional<std::uint32_t> retiredDevice_;
    std::vector<PlacedDigitizer> digitizers_;
    std::unique_ptr<CQXSliceCollector> collector_;
    std::unique_ptr<CQXReportWitness> witness_;
    std::vector<TouchPoint> touchBuffer_;
    std::vector<GestureEvent> gestureBuffer_;
    std::vector<std::size_t> sliceCursor_;
    ReportThread reportThread_;
    bool started_ = false;
    bool takesInput_ = true;
};

}  // namespace replay
