// What the seam contract tests need of a desktop beyond os.h: a known monitor
// layout and registry values to read back. fixture_sim.cpp builds both on the
// simulated desktop; fixture_win32.cpp finds the monitors of the real system
// and writes the registry values with the real registry functions.
#pragma once

#include "platform/os.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace os {
// Handles in failure messages as the system shows them, not as bytes.
inline void PrintTo(WindowHandle window, std::ostream* out) {
    *out << "0x" << std::hex << handleValue(window) << std::dec;
}
}  // namespace os

namespace contract {

// Before each test: a fresh simulated desktop with its monitors; nothing on Windows.
void prepareDesktop();

// The rectangle of every monitor, in virtual-screen coordinates.
std::vector<os::Rect> monitorRectangles();

struct RegistryValue {
    std::wstring name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

// HKEY_CURRENT_USER\Software\qxtouch-contract-test
constexpr const wchar_t* testKeyPath = L"Software\\qxtouch-contract-test";
// Makes the test key afresh, holding exactly `values` in this order.
bool createTestKey(const std::vector<RegistryValue>& values);
// Removes the test key with everything in it.
void deleteTestKey();

// A path in the system's folder for temporary files, of this process alone;
// nothing is made there.
std::string scratchFilePath(const std::string& name);

// Runs `body` on a thread made by os::createThread and waits for its end.
inline void runOnThread(const std::function<void()>& body) {
    struct Routine {
        static std::uint32_t run(void* parameter) {
            (*static_cast<const std::function<void()>*>(parameter))();
            return 0;
        }
    };
    os::KernelHandle thread =
        os::createThread(nullptr, 0, Routine::run, const_cast<std::function<void()>*>(&body), 0, nullptr);
    ASSERT_NE(os::handleValue(thread), 0u);
    ASSERT_EQ(os::waitForSingleObject(thread, os::infinite), os::waitObject0);
    os::closeHandle(thread);
}

// A window class of the test's own whose procedure does only the default,
// for windows that are there to be pointed at. Returns the atom, 0 on failure.
inline std::uint16_t registerPlainWindowClass(const wchar_t* name) {
    struct Plain {
        static os::LResult proc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam) {
            return os::defWindowProcW(window, message, wParam, lParam);
        }
    };
    os::WndClassEx wc{};
    wc.size = sizeof(os::WndClassEx);
    wc.windowProc = Plain::proc;
    wc.background = os::getStockObject(os::blackBrush);
    wc.className = name;
    return os::registerClassExW(&wc);
}

class ContractTest : public ::testing::Test {
protected:
    void SetUp() override { prepareDesktop(); }
};

}  // namespace contract
