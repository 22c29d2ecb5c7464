// Shared pieces of the simulated desktop's own tests: a fixture on a fresh
// desktop, a touch-screen device, raw-input registration and block reads, a
// message loop on a thread of its own.
#pragma once

#include "platform/os.h"
#include "platform/sim/desktop.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace os {
// Handles in failure messages as the system shows them, not as bytes.
inline void PrintTo(WindowHandle window, std::ostream* out) {
    *out << "0x" << std::hex << handleValue(window) << std::dec;
}
}  // namespace os

namespace simtest {

constexpr std::uint32_t qxmStop = 0x480;

inline sim::CQXDesktop& desktop() { return sim::desktop(); }

std::vector<std::uint8_t> bytesOf(const void* data, std::size_t size);

// A digitizer's touch-screen collection.
sim::DeviceSpec touchScreen(std::string name = "\\\\?\\HID#VID_0EEF&PID_0001#1");

bool registerTouchInput(os::WindowHandle target, std::uint32_t flags = os::ridevInputSink);

// The block of a WM_INPUT as GetRawInputData copies it; empty when it cannot be read.
std::vector<std::uint8_t> readBlock(os::RawInputHandle block);

inline os::RawInputHandle blockOf(const os::Message& m) { return static_cast<os::RawInputHandle>(m.lParam); }

os::LResult plainProc(os::WindowHandle w, std::uint32_t m, os::WParam wp, os::LParam lp);

std::uint32_t emptyRoutine(void*);

os::WndClassEx testClass(const wchar_t* name, os::WindowProc proc = plainProc);

class SimDesktopTest : public ::testing::Test {
protected:
    void SetUp() override { desktop().reset(); }
    void TearDown() override { desktop().reset(); }
};

// What reached the procedure of ConsumerTest's window, in order.
struct Consumer {
    std::mutex mutex;
    std::vector<std::uint32_t> messages;
    std::vector<std::size_t> inputSizes;
    std::vector<std::pair<os::WParam, os::LParam>> displayChanges;
    std::vector<std::pair<os::WParam, std::uint32_t>> timers;  // each WM_TIMER: its id, the tick it came at
    std::promise<os::WindowHandle> window;
};

// A message loop on a window of its own thread, registered for touch input,
// as the library's input thread runs one; qxmStop ends it.
class ConsumerTest : public SimDesktopTest {
protected:
    void SetUp() override;
    void TearDown() override;
    Consumer state;
    os::KernelHandle thread{};
    os::WindowHandle window{};
};

}  // namespace simtest
