#include "capture_session.h"

#include "common/raw_input_read.h"
#include "input/input_thread.h"
#include "input/raw_input_dispatch.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace capture {

namespace {

// A class name of its own: the library's "TEST_M_TOUCH" may be registered in
// the same process.
const wchar_t captureWindowClass[] = L"QXTOUCH_CAPTURE";

// The capture the console's events stop; null while none runs.
std::atomic<CQXCaptureSession*> consoleTarget{nullptr};

// The console gives a handler of the close event five seconds before it ends
// the process; the capture's last line is written well within that.
constexpr std::uint32_t closeGraceMs = 4000;

// How often a thread that waits for the end asks for the flush to the disk:
// often enough that no line waits much beyond durableEveryMs.
constexpr std::uint32_t wakeEveryMs = 250;

}  // namespace

CQXCaptureSession::CQXCaptureSession(CQXRecordingFile& file, DesktopSnapshot snapshot, std::ostream* show)
    : file_(&file), out_(file.stream()), snapshot_(std::move(snapshot)), writer_(out_, snapshot_.recorded, true) {
    // The first line holds the desktop: without it nothing after it can be
    // replayed.
    durableTick_ = os::getTickCount();
    file_->makeDurable();
    present_ = snapshot_.digitizers;
    digitizersNamed_ = present_.size();
    if (show != nullptr) {
        show_ = std::make_unique<CQXLiveView>(*show);
    }
}

CQXCaptureSession::CQXCaptureSession(DesktopSnapshot snapshot, std::ostream& show)
    : file_(nullptr), out_(discard_), snapshot_(std::move(snapshot)), writer_(out_, snapshot_.recorded, true) {
    show_ = std::make_unique<CQXLiveView>(show);
    durableTick_ = os::getTickCount();
    present_ = snapshot_.digitizers;
    digitizersNamed_ = present_.size();
}

CQXCaptureSession::~CQXCaptureSession() {
    if (thread_ != os::nullHandle) {
        requestStop();
        os::waitForSingleObject(thread_, os::infinite);
        os::closeHandle(thread_);
    }
    if (consoleHandler_) {
        os::setConsoleCtrlHandler(&CQXCaptureSession::consoleEvent, false);
    }
    CQXCaptureSession* self = this;
    consoleTarget.compare_exchange_strong(self, nullptr);
}

bool CQXCaptureSession::start() {
    thread_ = os::createThread(nullptr, 0, &CQXCaptureSession::threadEntry, this, 0, nullptr);
    if (thread_ == os::nullHandle) {
        return false;
    }
    CQXCaptureSession* none = nullptr;
    if (consoleTarget.compare_exchange_strong(none, this)) {
        consoleHandler_ = os::setConsoleCtrlHandler(&CQXCaptureSession::consoleEvent, true);
    }
    return true;
}

bool CQXCaptureSession::consoleEvent(std::uint32_t ctrlType) {
    CQXCaptureSession* session = consoleTarget.load();
    if (session == nullptr) {
        return false;
    }
    session->requestStop();
    if (ctrlType == os::ctrlCloseEvent) {
        // The process ends when this handler returns.
        session->waitForEnd(closeGraceMs);
    }
    return true;
}

void CQXCaptureSession::requestStop() {
    // The flag first: a thread that has not published its window yet sees
    // it before it enters the loop; one that has gets the message.
    stopRequested_.store(true);
    const os::WindowHandle window = window_.load();
    if (window != os::nullWindow) {
        os::postMessageW(window, QXC_STOPCAPTURE, 0, 0);
    }
}

bool CQXCaptureSession::waitForEnd(std::uint32_t milliseconds) {
    if (thread_ == os::nullHandle) return true;
    // Real time, not the tick count: a test's desktop may hold its clock.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        requestDurability();
        std::uint32_t slice = wakeEveryMs;
        bool last = false;
        if (milliseconds != os::infinite) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            const std::uint32_t left = elapsed >= milliseconds ? 0 : milliseconds - static_cast<std::uint32_t>(elapsed);
            last = left <= slice;
            slice = last ? left : slice;
        }
        if (os::waitForSingleObject(thread_, slice) == os::waitObject0) return true;
        if (last) return false;
    }
}

void CQXCaptureSession::requestDurability() {
    const os::WindowHandle window = window_.load();
    if (notDurable_.load() && window != os::nullWindow) {
        os::postMessageW(window, QXC_MAKEDURABLE, 0, 0);
    }
}

void CQXCaptureSession::makeDurableIfDue() {
    if (notDurable_.load() && os::getTickCount() - durableTick_ >= durableEveryMs) {
        makeDurable();
    }
}

void CQXCaptureSession::makeDurable() {
    durableTick_ = os::getTickCount();
    notDurable_.store(false);
    if (file_ != nullptr && !file_->makeDurable()) {
        fail("cannot write the recording");
    }
}

std::uint32_t CQXCaptureSession::threadEntry(void* parameter) {
    auto* session = static_cast<CQXCaptureSession*>(parameter);
    session->run();
    // However the capture ended, what it wrote goes on the disk before the
    // end is seen.
    if (session->notDurable_.load()) {
        session->makeDurable();
    }
    return 0;
}

void CQXCaptureSession::fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
    stopping_ = true;
}

void CQXCaptureSession::run() {
    const os::ModuleHandle module = os::currentModule();
    os::WndClassEx windowClass{};
    windowClass.size = sizeof(windowClass);
    windowClass.windowProc = &CQXCaptureSession::windowProc;
    windowClass.instance = module;
    windowClass.className = captureWindowClass;
    if (os::registerClassExW(&windowClass) == 0) {
        fail("cannot register the capture's window class");
        return;
    }
    // A hidden top-level window: the raw input reaches it through
    // RIDEV_INPUTSINK, and a close sent to the program's windows reaches it.
    const os::WindowHandle window = os::createWindowExW(0, captureWindowClass, L"qxtouch-capture", 0, 10, 10, 10, 10,
                                                        os::nullWindow, 0, module, nullptr);
    if (window == os::nullWindow) {
        fail("cannot create the capture's window");
    } else {
        os::setWindowLongW(window, os::gwlUserData, reinterpret_cast<os::LongPtr>(this));
        if (!registerForTouchScreens(window)) {
            fail("cannot register for the raw input of touch screens");
        } else {
            window_.store(window);
            if (!stopRequested_.load()) {
                runMessageLoop(window);
            }
            window_.store(os::nullWindow);
            tools::unregisterTouchScreens();
        }
        os::destroyWindow(window);
    }
    os::unregisterClassW(captureWindowClass, module);
}

void CQXCaptureSession::runMessageLoop(os::WindowHandle window) {
    os::Message message{};
    while (!stopping_ && os::getMessageW(&message, window, 0, 0) > 0) {
        os::translateMessage(&message);
        os::dispatchMessageW(&message);
    }
}

os::LResult CQXCaptureSession::windowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam,
                                          os::LParam lParam) {
    auto* session = reinterpret_cast<CQXCaptureSession*>(os::getWindowLongW(window, os::gwlUserData));
    if (session == nullptr) {
        return os::defWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
        case os::wmInput:
            // Nothing may be thrown through the system's dispatch.
            try {
                session->handleInput(lParam);
            } catch (const std::exception& error) {
                session->fail(std::string("cannot record a report: ") + error.what());
            }
            return 0;
        case os::wmInputDeviceChange:
            try {
                session->handleDeviceChange(wParam, static_cast<os::DeviceHandle>(static_cast<std::uint32_t>(lParam)));
            } catch (const std::exception& error) {
                session->fail(std::string("cannot record a device change: ") + error.what());
            }
            return 0;
        case QXC_MAKEDURABLE: session->makeDurableIfDue(); return 0;
        case QXC_STOPCAPTURE:
        case os::wmClose:
            // A close is how a session ends it; the window itself goes
            // with the loop's end.
            session->stopping_ = true;
            return 0;
        default: return os::defWindowProcW(window, message, wParam, lParam);
    }
}

void CQXCaptureSession::handleInput(os::LParam lParam) {
    const tools::CQXRawInputRead block(lParam);
    if (!block.allocated()) {
        fail("out of memory for a raw-input block");
        return;
    }
    if (block.isHid()) {
        const std::string* id = presentId(block.device());
        const RawHidReports reports = block.reports();
        if (id == nullptr) {
            unknownReports_.fetch_add(reports.count);
        } else {
            // Every report of a batched block has the block's tick, as the
            // library decodes them one after another at once.
            recording::RecordedReport report;
            report.tick = os::getTickCount();
            report.digitizer = *id;
            const std::uint8_t* bytes = reports.first;
            const CapturedDigitizer* digitizer = presentDigitizer(block.device());
            for (std::size_t i = 0; i < reports.count && !stopping_; ++i, bytes += reports.size) {
                if (show_ && digitizer != nullptr) {
                    show_->report(*digitizer, bytes, reports.size, report.tick);
                }
                report.bytes.assign(bytes, bytes + reports.size);
                writeLine(report);
                if (!out_) {
                    break;
                }
                reportsWritten_.fetch_add(1);
            }
            makeDurableIfDue();
        }
    }
    block.passOn();
}

void CQXCaptureSession::writeLine(const recording::RecordedReport& line) {
    notDurable_.store(true);
    writer_.write(line);
    if (!out_) {
        fail("cannot write the recording");
    }
}

const std::string* CQXCaptureSession::presentId(os::DeviceHandle device) const {
    const CapturedDigitizer* digitizer = presentDigitizer(device);
    return digitizer != nullptr ? &digitizer->id : nullptr;
}

const CapturedDigitizer* CQXCaptureSession::presentDigitizer(os::DeviceHandle device) const {
    for (const CapturedDigitizer& d : present_) {
        if (d.device == device) return &d;
    }
    return nullptr;
}

void CQXCaptureSession::handleDeviceChange(os::WParam change, os::DeviceHandle device) {
    if (stopping_) {
        return;
    }
    recording::RecordedReport line;
    line.tick = os::getTickCount();
    if (change == os::gidcArrival) {
        // The system sends an arrival for every device present when the
        // window registers: those are in the first line already.
        if (presentId(device) != nullptr) {
            return;
        }
        CapturedDigitizer arrived;
        if (!enterArrivedDigitizer(device, arrived)) {
            return;
        }
        arrived.id = "touch" + std::to_string(++digitizersNamed_);
        line.kind = recording::RecordedKind::arrival;
        line.digitizer = arrived.id;
        line.arrived = recordedDigitizer(arrived);
        present_.push_back(std::move(arrived));
    } else if (change == os::gidcRemoval) {
        const auto gone = std::find_if(present_.begin(), present_.end(),
                                       [device](const CapturedDigitizer& d) { return d.device == device; });
        if (gone == present_.end()) {
            return;
        }
        line.kind = recording::RecordedKind::removal;
        line.digitizer = gone->id;
        if (show_) {
            show_->removed(device);
        }
        present_.erase(gone);
    } else {
        return;
    }
    writeLine(line);
    makeDurableIfDue();
}

}  // namespace capture
