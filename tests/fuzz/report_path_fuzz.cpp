// libFuzzer target: a sequence of raw-input blocks from digitizers of both
// families, each sent by the simulated desktop as WM_INPUT to the library's
// input window and read there by the input thread, as a digitizer's input
// arrives. Touch and gesture windows are registered, a child and overlapping
// windows among them. After every block, what must always hold is checked:
// the records queued, and the notifications posted for them.
//
// Input: blocks back to back, each
//   byte 0        bit 0: digitizer (0 the 0x0596 panel, 1 the 0x0EEF one);
//                 bits 1-7: milliseconds the clock moves on before it
//   byte 1        RAWHID size of one report
//   byte 2        RAWHID count of reports
//   bytes 3-4     length of the report bytes that follow (little-endian)
//   ...           the report bytes (as many as are left, at most the length)
#include "platform/sim/desktop.h"
#include "qxtouch.h"
#include "scenario/catalogue.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Traps, so that libFuzzer keeps the input, after naming the line that failed.
void check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    __builtin_trap();
}

// WS_EX_TOPMOST, which the library never sets itself.
constexpr std::uint32_t exStyleTopmost = 0x00000008u;

struct FuzzWindow {
    os::WindowHandle handle;
    // Client coordinates are clamped to the extent of the window rectangle.
    std::int32_t width;
    std::int32_t height;
    bool touches;
    bool gestures;
};

struct Setup {
    os::DeviceHandle panel0596{};
    os::DeviceHandle panel0EEF{};
    std::vector<FuzzWindow> windows;
};

QXWindow qxWindow(os::WindowHandle window) {
    return reinterpret_cast<QXWindow>(static_cast<std::uintptr_t>(os::handleValue(window)));
}

os::WindowHandle place(std::vector<FuzzWindow>& windows, const sim::WindowSpec& spec, bool touches, bool gestures) {
    const os::WindowHandle handle = sim::desktop().createWindow(spec);
    windows.push_back(
        FuzzWindow{handle, spec.rect.right - spec.rect.left, spec.rect.bottom - spec.rect.top, touches, gestures});
    return handle;
}

const Setup& setup() {
    static const Setup made = [] {
        Setup s;
        sim::CQXDesktop& desktop = sim::desktop();
        desktop.reset();
        scenario::addMonitors(scenario::singleMonitor());
        s.panel0596 = desktop.plugDevice(scenario::digitizerNamed("panel0596").device);
        s.panel0EEF = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
        // A framed window with a child, a second one overlapping it, a
        // topmost one over both, and bare desktop around them.
        sim::WindowSpec framed;
        framed.style = os::wsVisible;
        framed.rect = os::Rect{100, 100, 900, 700};
        framed.client = os::Rect{8, 31, 792, 592};
        const os::WindowHandle parent = place(s.windows, framed, true, true);
        sim::WindowSpec child;
        child.style = os::wsVisible | os::wsChild;
        child.parent = parent;
        child.rect = os::Rect{50, 50, 350, 250};
        place(s.windows, child, true, false);
        sim::WindowSpec overlapping;
        overlapping.style = os::wsVisible;
        overlapping.rect = os::Rect{600, 400, 1600, 1000};
        place(s.windows, overlapping, true, false);
        sim::WindowSpec topmost;
        topmost.style = os::wsVisible;
        topmost.exStyle = exStyleTopmost;
        topmost.rect = os::Rect{700, 300, 1100, 800};
        place(s.windows, topmost, false, true);
        return s;
    }();
    return made;
}

// The records of every window after one block, drained, against the
// notifications posted for that block.
void checkAfterBlock(const Setup& s) {
    sim::CQXDesktop& desktop = sim::desktop();
    std::vector<std::uint32_t> touchPosts(s.windows.size(), 0);
    std::vector<std::uint32_t> gesturePosts(s.windows.size(), 0);
    for (const sim::PostedMessage& posted : desktop.postedMessages()) {
        bool known = false;
        for (std::size_t i = 0; i < s.windows.size(); ++i) {
            if (posted.window != s.windows[i].handle) continue;
            known = true;
            if (posted.message == QXM_TOUCHDATA)
                ++touchPosts[i];
            else if (posted.message == QXM_GESTUREDATA)
                ++gesturePosts[i];
            else
                known = false;
        }
        check(known);
    }
    desktop.clearPostedMessages();

    for (std::size_t i = 0; i < s.windows.size(); ++i) {
        const FuzzWindow& window = s.windows[i];
        const QXWindow w = qxWindow(window.handle);
        // Counting or fetching for a window puts it in that table, so a
        // window is asked only about what it registered for.
        const std::uint32_t touches = window.touches ? qxTouchGetTouchCount(w) : 0;
        // A batched block is one pass per report, each notifying once at
        // most: so every notification has a record of its own, and records
        // always bring one.
        check((touchPosts[i] != 0) == (touches != 0));
        check(touchPosts[i] <= touches);
        if (touches != 0) {
            std::vector<TouchPoint> points(touches);
            check(qxTouchGetTouches(w, points.data(), touches) == touches);
            for (const TouchPoint& p : points) {
                check(p.state == TOUCH_DOWN || p.state == TOUCH_MOVE || p.state == TOUCH_UP);
                check(p.device == os::handleValue(s.panel0596) || p.device == os::handleValue(s.panel0EEF));
                check(p.contactId >= 1 && p.contactId <= 256);
                check(p.x >= 0 && p.x <= window.width);
                check(p.y >= 0 && p.y <= window.height);
            }
            check(qxTouchGetTouchCount(w) == 0);
        }
        const std::uint32_t gestures = window.gestures ? qxTouchGetGestureCount(w) : 0;
        check((gesturePosts[i] != 0) == (gestures != 0));
        check(gesturePosts[i] <= gestures);
        if (gestures != 0) {
            std::vector<GestureEvent> events(gestures);
            check(qxTouchGetGestures(w, events.data(), gestures) == gestures);
            for (const GestureEvent& e : events) {
                check(e.phase == GESTURE_BEGIN || e.phase == GESTURE_UPDATE || e.phase == GESTURE_END);
                check(e.code >= GESTURE_IN_PLACE && e.code <= GESTURE_DOWN_LEFT);
                check(std::isfinite(e.speed) && e.speed >= 0.0f);
                check(e.contactId >= 1 && e.contactId <= 256);
            }
            check(qxTouchGetGestureCount(w) == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Setup& s = setup();
    sim::CQXDesktop& desktop = sim::desktop();
    // Every input starts from a fresh start of the library, so that what a
    // crash needs is all in its input.
    for (const FuzzWindow& window : s.windows) {
        if (window.touches) check(qxTouchRegisterWindow(qxWindow(window.handle), false));
        if (window.gestures) check(qxTouchRegisterWindow(qxWindow(window.handle), true));
    }
    desktop.setTickCount(1000);
    check(qxTouchInitialize());
    if (!desktop.waitUntilIdle()) std::abort();
    desktop.clearPostedMessages();

    std::size_t at = 0;
    while (size - at >= 5) {
        const std::uint8_t control = data[at];
        const std::uint32_t sizeHid = data[at + 1];
        const std::uint32_t count = data[at + 2];
        std::size_t length = static_cast<std::size_t>(data[at + 3]) | static_cast<std::size_t>(data[at + 4]) << 8;
        at += 5;
        if (length > size - at) length = size - at;
        const std::vector<std::uint8_t> reports(data + at, data + at + length);
        at += length;

        desktop.advanceTickCount(control >> 1);
        const os::DeviceHandle device = (control & 1) != 0 ? s.panel0EEF : s.panel0596;
        check(desktop.sendRawHidBlock(device, sizeHid, count, reports));
        if (!desktop.waitUntilIdle()) std::abort();
        checkAfterBlock(s);
    }

    qxTouchDeinitialize();
    desktop.clearPostedMessages();
    desktop.clearDefRawInputProcCalls();
    desktop.clearDebugOutput();
    return 0;
}
