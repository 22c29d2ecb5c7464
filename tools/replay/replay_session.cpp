#include "replay_session.h"

#include "api/touch_manager.h"
#include "common/placement_reason.h"
#include "common/printed_text.h"
#include "platform/sim/desktop.h"
#include "scenario/desktop_upkeep.h"
#include "scenario/recorded_desktop.h"

#include <cstdint>

namespace replay {

namespace {

// Long enough for a report that went wrong inside the library to surface as a
// failure instead of a hang; a healthy report settles in microseconds.
constexpr std::uint32_t settleTimeoutMs = 30000;

// The exported functions take HWNDs; the simulated desktop's are 32-bit values.
QXWindow qxWindow(os::WindowHandle window) {
    return reinterpret_cast<QXWindow>(static_cast<std::uintptr_t>(os::handleValue(window)));
}

void settle() {
    if (!sim::desktop().waitUntilIdle(settleTimeoutMs)) {
        throw CQXReplayFailure("the library's input thread did not settle");
    }
}

// Records are copied out in batches of this many.
constexpr std::uint32_t fetchBatch = 64;

bool sameEvent(const GestureEvent& a, const GestureEvent& b) {
    return a.x == b.x && a.y == b.y && a.contactId == b.contactId && a.phase == b.phase && a.code == b.code &&
           a.speed == b.speed;
}

}  // namespace

CQXReplaySession::CQXReplaySession(const recording::RecordedDesktop& recorded, bool observe, bool witness,
                                   ReportThread reportThread)
    : touchBuffer_(fetchBatch), gestureBuffer_(fetchBatch), reportThread_(reportThread) {
    sim::CQXDesktop& desktop = sim::desktop();
    desktop.reset();
    // A frozen clock from the start: nothing the library stamps may depend
    // on how fast this machine is.
    desktop.setTickCount(0);

    const scenario::PlacedDesktop placed = scenario::placeDesktop(recorded);
    for (std::size_t i = 0; i < recorded.digitizers.size(); ++i) {
        deviceOfId_[recorded.digitizers[i].id] = placed.devices[i];
        describedOfId_[recorded.digitizers[i].id] = recorded.digitizers[i];
        idOfDevice_[os::handleValue(placed.devices[i])] = recorded.digitizers[i].id;
    }
    for (std::size_t i = 0; i < placed.windows.size(); ++i) {
        const scenario::PlacedWindow& made = placed.windows[i];
        ReplayWindow window;
        window.name = made.name;
        window.handle = made.handle;
        window.touches = made.touches;
        window.gestures = made.gestures;
        window.child = !recorded.windows.empty() && (recorded.windows[i].style & os::wsChild) != 0;
        windows_.push_back(window);
    }
    measureWindows(recorded);
    scenario::registerWindows(placed);

    if (observe) {
        collector_ = std::make_unique<CQXSliceCollector>();
    }
    if (witness) {
        witness_ = std::make_unique<CQXReportWitness>();
    }
    if (!qxTouchInitialize()) {
        throw CQXReplayFailure("the library did not start: no input thread");
    }
    started_ = true;
    try {
        settle();
        readDeviceTable();
    } catch (...) {
        // No destructor runs for a session that was never made.
        qxTouchDeinitialize();
        collector_.reset();
        witness_.reset();
        throw;
    }
    takesInput_ = !desktop.rawInputRegistrations().empty();
    desktop.clearPostedMessages();
}

CQXReplaySession::~CQXReplaySession() {
    if (started_) {
        qxTouchDeinitialize();
    }
    // The thread is gone: the collector can no longer be called.
    collector_.reset();
    witness_.reset();
}

void CQXReplaySession::measureWindows(const recording::RecordedDesktop& recorded) {
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        ReplayWindow& window = windows_[i];
        os::getWindowRect(window.handle, &window.windowRect);
        os::Point origin{0, 0};
        os::screenToClient(window.handle, &origin);
        const os::Rect& client = recorded.windows.empty() ? os::Rect{0, 0, 0, 0} : recorded.windows[i].client;
        const bool whole = client.right <= client.left || client.bottom <= client.top;
        const std::int32_t width =
            whole ? window.windowRect.right - window.windowRect.left : client.right - client.left;
        const std::int32_t height =
            whole ? window.windowRect.bottom - window.windowRect.top : client.bottom - client.top;
        window.clientRect = os::Rect{-origin.x, -origin.y, -origin.x + width, -origin.y + height};
        windowOfHandle_[os::handleValue(window.handle)] = i;
    }
    sliceCursor_.reserve(8);
}

void CQXReplaySession::readDeviceTable() {
    // The input thread is idle in its message loop and every digitizer was
    // plugged before the start, so the table stays as it is now.
    for (const auto& entry : touchManager().input().state().devices.deviceTable) {
        digitizers_.push_back(*placedOf(entry.first));
    }
}

std::optional<PlacedDigitizer> CQXReplaySession::placedOf(os::DeviceHandle device) const {
    const DeviceTable& table = touchManager().input().state().devices.deviceTable;
    const auto entry = table.find(device);
    if (entry == table.end()) {
        return std::nullopt;
    }
    PlacedDigitizer placed;
    placed.id = digitizerId(os::handleValue(device));
    placed.info = entry->second;
    placed.reason =
        tools::placementReason(entry->second, touchManager().input().state().devices.configuration.inForce());
    return placed;
}

std::size_t CQXReplaySession::windowOf(os::WindowHandle window) const {
    const auto found = windowOfHandle_.find(os::handleValue(window));
    return found != windowOfHandle_.end() ? found->second : noWindow;
}

const std::string& CQXReplaySession::digitizerId(std::uint32_t deviceHandle) const {
    static const std::string unknown;
    const auto found = idOfDevice_.find(deviceHandle);
    return found != idOfDevice_.end() ? found->second : unknown;
}

void CQXReplaySession::replay(std::size_t index, const recording::RecordedReport& report, ReportEffects& effects) {
    sim::CQXDesktop& desktop = sim::desktop();
    effects.report = index;
    effects.tick = report.tick;
    effects.touches.clear();
    effects.gestures.clear();
    effects.notifications.clear();
    effects.slices.clear();
    effects.slicesComplete = true;
    effects.kind = report.kind;
    effects.digitizer = report.kind == recording::RecordedKind::report ? std::string() : report.digitizer;
    effects.entered.reset();
    const bool isReport = report.kind == recording::RecordedKind::report;
    effects.reportDigitizer = isReport ? report.digitizer : std::string();
    effects.reportSize = isReport ? report.bytes.size() : 0;
    effects.reportId = isReport && !report.bytes.empty() ? report.bytes[0] : 0;

    // The ups of a digitizer unplugged at the line before were named by its
    // old handle there; nothing names it any more.
    if (retiredDevice_) {
        idOfDevice_.erase(*retiredDevice_);
        retiredDevice_.reset();
    }
    desktop.setTickCount(report.tick);
    if (report.kind == recording::RecordedKind::report) {
        // The reader refuses reports of digitizers it does not list. One
        // that is unplugged now reaches nobody.
        const os::DeviceHandle device = deviceOfId_.at(report.digitizer);
        if (reportThread_ == ReportThread::input) {
            desktop.sendReport(device, report.bytes);
            settle();
        } else {
            // The input thread is idle in its message loop (it settled after
            // the start and after every arrival and removal), so this thread
            // may run its window procedure; the desktop's lock orders what
            // either thread did before.
            os::Message message{};
            if (desktop.receiveReport(device, report.bytes, message)) {
                os::dispatchMessageW(&message);
            }
        }
    } else {
        changeDevices(report, effects);
    }

    if (collector_) {
        effects.slicesComplete = collector_->take(effects.slices);
    }
    effects.fates.clear();
    effects.fatesComplete = true;
    if (witness_) {
        effects.fatesComplete = witness_->take(effects.fates);
    }
    fetchTouches(effects);
    fetchGestures(effects);
    readNotifications(effects);
}

void CQXReplaySession::changeDevices(const recording::RecordedReport& line, ReportEffects& effects) {
    sim::CQXDesktop& desktop = sim::desktop();
    if (line.kind == recording::RecordedKind::removal) {
        // The reader takes a removal only of a digitizer plugged in.
        const os::DeviceHandle device = deviceOfId_.at(line.digitizer);
        desktop.unplugDevice(device);
        settle();
        retiredDevice_ = os::handleValue(device);
        return;
    }
    if (line.arrived) {
        describedOfId_[line.digitizer] = *line.arrived;
    }
    // Plugged in again, a digitizer gets a new handle, as on Windows.
    const os::DeviceHandle device = desktop.plugDevice(scenario::deviceSpecOf(describedOfId_.at(line.digitizer)));
    deviceOfId_[line.digitizer] = device;
    idOfDevice_[os::handleValue(device)] = line.digitizer;
    settle();
    // The input thread is idle again: the table stays as it is now.
    effects.entered = placedOf(device);
}

void CQXReplaySession::fetchTouches(ReportEffects& effects) {
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        // Asking a window that is not registered for touches would register it.
        if (!windows_[i].touches) {
            continue;
        }
        std::uint32_t got = 0;
        do {
            got = qxTouchGetTouches(qxWindow(windows_[i].handle), touchBuffer_.data(), fetchBatch);
            for (std::uint32_t k = 0; k < got; ++k) {
                effects.touches.push_back(WindowTouch{i, touchBuffer_[k]});
            }
        } while (got == fetchBatch);
    }
}

void CQXReplaySession::fetchGestures(ReportEffects& effects) {
    // How far each slice's events have been matched: a window's events come
    // in the order its slices queued them.
    sliceCursor_.assign(effects.slices.size(), 0);
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (!windows_[i].gestures) {
            continue;
        }
        std::uint32_t got = 0;
        do {
            got = qxTouchGetGestures(qxWindow(windows_[i].handle), gestureBuffer_.data(), fetchBatch);
            for (std::uint32_t k = 0; k < got; ++k) {
                const GestureEvent& event = gestureBuffer_[k];
                std::size_t slice = noSlice;
                for (std::size_t s = 0; s < effects.slices.size(); ++s) {
                    const ObservedSlice& observed = effects.slices[s];
                    if (observed.window != windows_[i].handle || sliceCursor_[s] >= observed.eventCount) {
                        continue;
                    }
                    if (sameEvent(observed.events[sliceCursor_[s]], event)) {
                        ++sliceCursor_[s];
                        slice = s;
                    }
                    break;
                }
                effects.gestures.push_back(WindowGesture{i, event, slice});
            }
        } while (got == fetchBatch);
    }
}

void CQXReplaySession::readNotifications(ReportEffects& effects) {
    sim::CQXDesktop& desktop = sim::desktop();
    for (const sim::PostedMessage& posted : desktop.postedMessages()) {
        const auto found = windowOfHandle_.find(os::handleValue(posted.window));
        effects.notifications.push_back(
            Notification{found != windowOfHandle_.end() ? found->second : noWindow, posted.window, posted.message});
    }
    // Cleared after every report, so that the desktop's logs (the debugger
    // lines among them, which nothing here reads) never grow with the recording.
    scenario::clearDesktopLogs();
}

}  // namespace replay
