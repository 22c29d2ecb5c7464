/*
 * Owns a full-screen window and its message loop on a separate thread and turns a panel's raw
 * reports into taps. run creates the window and loops; windowProc sends input through handleInput,
 * decodeReport and contactMoved, which hands the finished tap to the sequence and has showScene
 * draw what follows. Other threads steer the session by posted messages and the atomic members.
 * mutex_ guards the sequence and the preview scene, which are changed on the session thread and
 * copied out by the getters.
 */
#include "calibration_session.h"

#include "common/raw_input_read.h"
#include "input/input_thread.h"
#include "input/raw_input_dispatch.h"
#include "pipeline/report_pipeline.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace calibrate {

const wchar_t calibrationWindowClass[] = L"QXTOUCH_CALIBRATE";

namespace {

constexpr std::uint32_t wsPopup = 0x80000000u;
constexpr std::uint32_t wsExTopmost = 0x00000008u;

// Widens before subtracting, so the difference cannot overflow 32 bits; -1920 to 0 gives 1920.
double extent(std::int32_t low, std::int32_t high) { return static_cast<double>(high) - low; }

}  // namespace

CQXCalibrationSession::CQXCalibrationSession(os::DeviceHandle device, const DigitizerInfo& placement, int count)
    : preview_(false),
      device_(device),
      info_(placement),
      count_(count),
      view_(makeTargetView()),
      sequence_(placement, count) {}

CQXCalibrationSession::CQXCalibrationSession(const ScreenPlacement& placement, int count)
    : preview_(true), count_(count), view_(makeTargetView()), sequence_(placement, count) {
    // Assigns just the placement part of info_; the device fields keep their defaults, which is
    // enough because a preview does not register for input.
    static_cast<ScreenPlacement&>(info_) = placement;
    previewScene_ = previewScene(placement, count_, 0);
}

CQXCalibrationSession::~CQXCalibrationSession() {
    // The thread works on this object, so it must have ended before the members go. Destroy the
    // session from another thread: on its own it would wait for itself.
    if (thread_ != os::nullHandle) {
        requestStop();
        os::waitForSingleObject(thread_, os::infinite);
        os::closeHandle(thread_);
    }
}

bool CQXCalibrationSession::start() {
    thread_ = os::createThread(nullptr, 0, &CQXCalibrationSession::threadEntry, this, 0, nullptr);
    return thread_ != os::nullHandle;
}

void CQXCalibrationSession::requestStop() {
    // The flag is set before the window is read, and run publishes the window before it tests the
    // flag, so a stop during startup is caught by one or the other.
    stopRequested_.store(true);
    const os::WindowHandle window = window_.load();
    if (window != os::nullWindow) os::postMessageW(window, QXC_STOPCALIBRATION, 0, 0);
}

void CQXCalibrationSession::nextScreen() {
    const os::WindowHandle window = window_.load();
    if (window != os::nullWindow) os::postMessageW(window, QXC_NEXTSCREEN, 0, 0);
}

bool CQXCalibrationSession::waitForEnd(std::uint32_t milliseconds) {
    // A session that was not started counts as ended; otherwise false means the time ran out.
    if (thread_ == os::nullHandle) return true;
    return os::waitForSingleObject(thread_, milliseconds) == os::waitObject0;
}

SequencePhase CQXCalibrationSession::phase() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return sequence_.phase();
}

CalibrationScene CQXCalibrationSession::scene() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Takes mutex_, which is not recursive, so showScene must be called with the lock released.
    return preview_ ? previewScene_ : sequence_.scene();
}

CQXCalibrationSequence CQXCalibrationSession::sequence() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return sequence_;
}

std::uint32_t CQXCalibrationSession::threadEntry(void* parameter) {
    static_cast<CQXCalibrationSession*>(parameter)->run();
    return 0;
}

bool CQXCalibrationSession::finished() const {
    // With 5 targets, indices 0 to 4 are the targets, 5 is the confirming one, and 6 ends the
    // preview. No lock is needed here: the callers run on the session thread, the one that changes
    // these members.
    if (preview_) return previewIndex_ > sequence_.targets().size();
    const SequencePhase phase = sequence_.phase();
    return phase != SequencePhase::targets && phase != SequencePhase::confirming;
}

void CQXCalibrationSession::run() {
    const os::ModuleHandle module = os::currentModule();
    os::WndClassEx windowClass{};
    windowClass.size = sizeof(windowClass);
    windowClass.style = os::csHRedraw | os::csVRedraw;
    windowClass.windowProc = &CQXCalibrationSession::windowProc;
    windowClass.instance = module;
    windowClass.background = os::getStockObject(os::blackBrush);
    windowClass.className = calibrationWindowClass;
    if (os::registerClassExW(&windowClass) == 0) {
        failure_ = "cannot register the calibration's window class";
        return;
    }
    // The whole monitor, in the pixels this process sees it in: where the
    // library puts the panel's contacts for this process.
    const os::Rect& r = info_.monitorRect;
    const os::WindowHandle window =
        os::createWindowExW(wsExTopmost, calibrationWindowClass, L"qxtouch-calibrate", wsPopup | os::wsVisible, r.left,
                            r.top, r.right - r.left, r.bottom - r.top, os::nullWindow, 0, module, nullptr);
    if (window == os::nullWindow) {
        failure_ = "cannot create the calibration's window";
    } else {
        // Messages sent during creation come before this pointer is set, and windowProc gives them
        // the default handling.
        os::setWindowLongW(window, os::gwlUserData, reinterpret_cast<os::LongPtr>(this));
        if (!preview_ && !registerForTouchScreens(window)) {
            failure_ = "cannot register for the raw input of touch screens";
        } else {
            window_.store(window);
            view_->shown(window);
            showScene();
            os::Message message{};
            // The flags are tested before waiting again, because a handler sets them during
            // dispatch and getMessageW could then block with nothing left to come. A result of 0
            // (quit) or -1 (error) ends the loop too.
            while (!stopRequested_.load() && !stopping_ && !finished() && os::getMessageW(&message, window, 0, 0) > 0) {
                os::translateMessage(&message);
                os::dispatchMessageW(&message);
            }
            // Cleared before the window goes, so that later calls of requestStop and nextScreen
            // find no window to post to.
            window_.store(os::nullWindow);
            if (!preview_) tools::unregisterTouchScreens();
        }
        os::destroyWindow(window);
    }
    // Comes after destroyWindow, since a class with a window still open cannot be unregistered; a
    // later session in this process can then register the name again.
    os::unregisterClassW(calibrationWindowClass, module);
}

void CQXCalibrationSession::showScene() {
    const CalibrationScene shown = scene();
    // Counts showings, not distinct scenes: a tap that was refused shows its target again and
    // counts again.
    screensShown_.fetch_add(1);
    if (shown_) shown_(shown);
    view_->update(window_.load(), shown);
}

os::LResult CQXCalibrationSession::windowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam,
                                              os::LParam lParam) {
    auto* session = reinterpret_cast<CQXCalibrationSession*>(os::getWindowLongW(window, os::gwlUserData));
    if (session == nullptr) {
        return os::defWindowProcW(window, message, wParam, lParam);
    }
    os::LResult result = 0;
    if (session->view_->handle(window, message, wParam, lParam, result)) {
        return result;
    }
    switch (message) {
        // A C++ exception must not travel through the system's window callback, so it becomes the
        // failure text and ends the loop.
        case os::wmInput: try { session->handleInput(lParam);
            } catch (const std::exception& error) {
                session->failure_ = std::string("cannot read a report: ") + error.what();
                session->stopping_ = true;
            }
            return 0;
        case wmKeyDown:
            if (wParam == vkEscape) {
                const std::lock_guard<std::mutex> lock(session->mutex_);
                session->sequence_.cancel();
                session->stopping_ = true;
            } else if (session->preview_) {
                // Posted rather than done here, so that a key and the command's timer advance the
                // preview by the same path.
                session->nextScreen();
            }
            return 0;
        case QXC_NEXTSCREEN:
            if (session->preview_) {
                {
                    const std::lock_guard<std::mutex> lock(session->mutex_);
                    ++session->previewIndex_;
                    if (session->previewIndex_ <= session->sequence_.targets().size()) {
                        session->previewScene_ = previewScene(session->info_, session->count_, session->previewIndex_);
                    }
                }
                if (!session->finished()) session->showScene();
            }
            return 0;
        // Leaves the sequence's phase as it was; calibrateNow reports an unfinished phase as
        // cancelled.
        case QXC_STOPCALIBRATION: session->stopping_ = true; return 0;
        case os::wmClose: {
            const std::lock_guard<std::mutex> lock(session->mutex_);
            session->sequence_.cancel();
            session->stopping_ = true;
            // The default handling would destroy the window here; run does that once the loop has
            // ended.
            return 0;
        }
        default: return os::defWindowProcW(window, message, wParam, lParam);
    }
}

void CQXCalibrationSession::handleInput(os::LParam lParam) {
    const tools::CQXRawInputRead block(lParam);
    if (!block.allocated()) {
        return;
    }
    if (block.isHid() && block.device() == device_) {
        const RawHidReports reports = block.reports();
        const std::uint8_t* bytes = reports.first;
        // One message can carry several reports back to back: with a size of 64 the third starts
        // at byte 128. A tap in an earlier report may finish the sequence, and the rest are then
        // skipped.
        for (std::size_t i = 0; i < reports.count && !finished(); ++i, bytes += reports.size) {
            decodeReport(bytes, reports.size);
        }
    }
    block.passOn();
}

void CQXCalibrationSession::decodeReport(const std::uint8_t* bytes, std::uint32_t size) {
    const DigitizerFamilyTraits* family = traitsOf(info_.family);
    if (family == nullptr) return;
    ReportSlots slots;
    // The frame returned for this report is passed in with the next one, so reports must be
    // decoded in the order they arrive.
    frame_ = family->parse(bytes, size, frame_, slots);
    if (slots.fullScale == 0) return;
    for (std::size_t i = 0; i < slots.count; ++i) {
        const ContactSlot& slot = slots.slots[i];
        TouchPoint contact{};
        // The library's own rule of down, move and up; the position is
        // taken raw, before any calibration, as the fit needs it.
        if (!decodeSlot(slot, slots.fullScale, info_, active_, contact).record) continue;
        // 0 means no contact is followed. While contact 3 is down, contact 4 is ignored; after 3
        // lifts, 4 still needs a new down to be followed.
        if (followed_ != 0 && contact.contactId != followed_) continue;
        if (followed_ == 0 && contact.state != TOUCH_DOWN) continue;
        followed_ = contact.contactId;
        contactMoved(static_cast<double>(slot.rawX) / slots.fullScale, static_cast<double>(slot.rawY) / slots.fullScale,
                     contact.state);
    }
}

void CQXCalibrationSession::contactMoved(double x, double y, std::int32_t state) {
    const double width = extent(info_.monitorRect.left, info_.monitorRect.right);
    const double height = extent(info_.monitorRect.top, info_.monitorRect.bottom);
    if (state == TOUCH_DOWN) {
        downX_ = x;
        downY_ = y;
        sumX_ = sumY_ = 0.0;
        samples_ = 0;
        spread_ = 0.0;
    }
    // The down position is a sample too, so samples_ is at least 1 when the up divides by it.
    sumX_ += x;
    sumY_ += y;
    ++samples_;
    // Keeps the farthest distance, so a finger that slides away and returns still shows it. A
    // shift of 0.005 across 1920 pixels is 9.6, more than steadyPixels.
    spread_ = std::max(spread_, std::hypot((x - downX_) * width, (y - downY_) * height));
    if (state != TOUCH_UP) return;
    followed_ = 0;
    Tap tap;
    tap.rawX = sumX_ / static_cast<double>(samples_);
    tap.rawY = sumY_ / static_cast<double>(samples_);
    tap.spreadPixels = spread_;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        sequence_.tap(tap);
    }
    showScene();
}

}  // namespace calibrate
