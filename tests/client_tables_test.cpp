// The client tables on their own, built directly: the order routing walks
// them in, what a registration, a removal and a publication leave, and the
// list callers are given.
#include "clients/client_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<std::uint32_t> touchWindows(CQXClientTables& clients) {
    return clients.publishReport([](ClientEntries& entries) {
        std::vector<std::uint32_t> windows;
        for (const auto& entry : entries.touch) windows.push_back(os::handleValue(entry.first));
        return windows;
    });
}

// Every up goes to the touch windows in handle order, whatever the order
// they registered in; a handle above 2^31 sorts as the unsigned value it is.
TEST(ClientTables, WalkInHandleOrderWhateverTheOrderOfRegistration) {
    CQXClientTables clients;
    for (const std::uint32_t w : {0x30000u, 0x80000010u, 0x10u, 0x2000u, 0x10u}) {
        ASSERT_TRUE(clients.registerWindow(os::WindowHandle{w}, false));
    }
    EXPECT_EQ(touchWindows(clients), (std::vector<std::uint32_t>{0x10u, 0x2000u, 0x30000u, 0x80000010u}));
    clients.unregisterWindow(os::WindowHandle{0x2000u});
    clients.unregisterWindow(os::WindowHandle{0x2000u});
    EXPECT_EQ(touchWindows(clients), (std::vector<std::uint32_t>{0x10u, 0x30000u, 0x80000010u}));
}

// Registering again empties the window's queue; counting an unregistered
// window registers it; the null handle never is.
TEST(ClientTables, RegistrationCountAndFetchOnTheTablesThemselves) {
    CQXClientTables clients;
    const os::WindowHandle window{0x40};
    ASSERT_TRUE(clients.registerWindow(window, false));
    clients.publishReport([&](ClientEntries& entries) {
        entries.touch.at(window).queue.push_back(TouchPoint{1, 2, 3, 4, TOUCH_DOWN, 5});
        entries.touch.at(window).queue.push_back(TouchPoint{6, 7, 3, 4, TOUCH_MOVE, 8});
    });
    TouchPoint out[4] = {};
    EXPECT_EQ(clients.touchCount(window), 2u);
    EXPECT_EQ(clients.fetchTouches(window, out, 1), 1u);
    EXPECT_EQ(out[0].x, 1);
    EXPECT_EQ(clients.touchCount(window), 1u);
    ASSERT_TRUE(clients.registerWindow(window, false));
    EXPECT_EQ(clients.touchCount(window), 0u);

    EXPECT_EQ(clients.gestureCount(os::WindowHandle{0x50}), 0u);
    EXPECT_FALSE(clients.registerWindow(os::nullWindow, true));
    EXPECT_EQ(clients.touchCount(os::nullWindow), 0u);
    EXPECT_EQ(clients.publishReport([](ClientEntries& entries) { return entries.gesture.size(); }), 1u)
        << "the count registered 0x50 for gestures, and nothing registered the null handle";
}

// A published list replaces the last one whole; the copy writes the
// caller's stride, the library's entry cut to what the caller knows and
// zeros beyond it.
TEST(ClientTables, PublishedListIsCopiedWithTheCallersStride) {
    CQXClientTables clients;
    std::vector<QXDigitizerInfo> list(2);
    std::memset(list.data(), 0, list.size() * sizeof(QXDigitizerInfo));
    list[0].device = 0x10;
    list[1].device = 0x20;
    clients.publishDigitizers(list);
    EXPECT_TRUE(list.empty()) << "the old list comes back to be freed by the caller";
    EXPECT_EQ(clients.digitizerCount(), 2u);

    constexpr std::size_t stride = sizeof(QXDigitizerInfo) + 8;
    std::vector<unsigned char> room(2 * stride, 0xAB);
    EXPECT_EQ(clients.copyDigitizers(room.data(), 2, stride, sizeof(QXDigitizerInfo)), 2u);
    QXDigitizerInfo second;
    std::memcpy(&second, room.data() + stride, sizeof(second));
    EXPECT_EQ(second.device, 0x20u);
    EXPECT_EQ(second.size, stride);
    EXPECT_EQ(std::vector<unsigned char>(room.end() - 8, room.end()), std::vector<unsigned char>(8, 0));

    std::vector<QXDigitizerInfo> none;
    clients.publishDigitizers(none);
    EXPECT_EQ(clients.digitizerCount(), 0u);
    EXPECT_EQ(none.size(), 2u);
}

}  // namespace
