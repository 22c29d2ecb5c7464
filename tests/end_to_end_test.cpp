// Through the exported functions, as an application sees the library: a
// digitizer sends a stroke, the window's procedure is posted its messages
// and fetches its records.
#include "platform/sim/scenario/catalogue.h"
#include "test_support.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::Contact;
using scenario::Layout;

class EndToEndTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        scenario::addMonitors(scenario::singleMonitor());
        device = desktop.plugDevice(scenario::digitizerNamed("panel0596").device);
        // A framed window: its client area starts 8 pixels right of and 31
        // below its top-left corner, at (108, 131).
        sim::WindowSpec spec;
        spec.style = os::wsVisible;
        spec.rect = os::Rect{100, 100, 900, 700};
        spec.client = os::Rect{8, 31, 792, 592};
        window = desktop.createWindow(spec);
    }
    // A report 19 with contact number 0 at screen pixel (x, y).
    scenario::Bytes at(std::int32_t x, std::int32_t y, bool touching) const {
        return scenario::encodeReport0596(19, {Contact{0, touching, scenario::rawForPixel(Layout::report0596Id19, 1920, x),
                                                       scenario::rawForPixel(Layout::report0596Id19, 1080, y)}});
    }
    void sendAt(std::uint32_t tick, std::int32_t x, std::int32_t y, bool touching) {
        desktop.setTickCount(tick);
        ASSERT_TRUE(desktop.sendReport(device, at(x, y, touching)));
        ASSERT_TRUE(desktop.waitUntilIdle());
    }

    os::DeviceHandle device{};
    os::WindowHandle window{};
};

TEST_F(EndToEndTest, WindowRegisteredForBothGetsTouchesAndGesturesOfOneStroke) {
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), true));
    startLibrary();
    desktop.clearPostedMessages();
    sendAt(1000, 300, 400, true);
    sendAt(1010, 340, 402, true);
    sendAt(1020, 380, 404, true);
    sendAt(1030, 420, 406, true);
    sendAt(1040, 460, 408, false);

    std::vector<std::pair<os::WindowHandle, std::uint32_t>> posts;
    for (const sim::PostedMessage& m : desktop.postedMessages()) posts.emplace_back(m.window, m.message);
    EXPECT_EQ(posts, (std::vector<std::pair<os::WindowHandle, std::uint32_t>>{
                         {window, 0x470}, {window, 0x470}, {window, 0x470}, {window, 0x470}, {window, 0x470},
                         {window, 0x471}}));

    ASSERT_EQ(qxTouchGetTouchCount(qxWindow(window)), 5u);
    TouchPoint touches[6]{};
    ASSERT_EQ(qxTouchGetTouches(qxWindow(window), touches, 6), 5u);
    const std::uint32_t d = os::handleValue(device);
    const TouchPoint expectedTouches[5] = {
        {192, 269, d, 1, TOUCH_DOWN, 1000}, {232, 271, d, 1, TOUCH_MOVE, 1010}, {272, 273, d, 1, TOUCH_MOVE, 1020},
        {312, 275, d, 1, TOUCH_MOVE, 1030}, {352, 277, d, 1, TOUCH_UP, 1040},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("touch " + std::to_string(i));
        EXPECT_EQ(std::memcmp(&touches[i], &expectedTouches[i], sizeof(TouchPoint)), 0)
            << touches[i].x << "," << touches[i].y << " state " << touches[i].state << " tick " << touches[i].tick;
    }

    ASSERT_EQ(qxTouchGetGestureCount(qxWindow(window)), 2u);
    GestureEvent gestures[2]{};
    ASSERT_EQ(qxTouchGetGestures(qxWindow(window), gestures, 2), 2u);
    // 160 pixels to the right in 40 ms: 4 pixels per millisecond.
    const GestureEvent expectedGestures[2] = {
        {192, 269, 1, GESTURE_BEGIN, GESTURE_RIGHT, 0.0f},
        {352, 277, 1, GESTURE_END, GESTURE_RIGHT, 4.0f},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("gesture " + std::to_string(i));
        EXPECT_EQ(std::memcmp(&gestures[i], &expectedGestures[i], sizeof(GestureEvent)), 0)
            << gestures[i].x << "," << gestures[i].y << " phase " << gestures[i].phase << " code " << gestures[i].code
            << " speed " << gestures[i].speed;
    }
    EXPECT_EQ(qxTouchGetTouchCount(qxWindow(window)), 0u);
    EXPECT_EQ(qxTouchGetGestureCount(qxWindow(window)), 0u);
}

}  // namespace
