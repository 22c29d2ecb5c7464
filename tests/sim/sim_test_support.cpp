/*
 * Builds the devices, window classes and input registrations that the tests share, and runs a
 * consumer thread with its own message loop. SetUp publishes the fixture's state through a
 * file-level pointer before it starts the thread, then blocks until the loop's window exists. The
 * window procedure records what it receives in that state under its mutex. TearDown stops the loop
 * and waits for the thread before it clears the pointer.
 */
#include "sim_test_support.h"

namespace simtest {

std::vector<std::uint8_t> bytesOf(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(p, p + size);
}

sim::DeviceSpec touchScreen(std::string name) {
    sim::DeviceSpec spec;
    spec.vendorId = 0x0EEF;
    spec.productId = 0x0001;
    spec.versionNumber = 0x0100;
    spec.name = std::move(name);
    return spec;
}

bool registerTouchInput(os::WindowHandle target, std::uint32_t flags) {
    os::RawInputDevice device{0x0D, 0x04, flags, target};
    return os::registerRawInputDevices(&device, 1, sizeof(device));
}

std::vector<std::uint8_t> readBlock(os::RawInputHandle block) {
    std::uint32_t size = 0;
    // The call without a buffer only reports the needed size and returns 0 on success; the second
    // call copies the data.
    if (os::getRawInputData(block, os::ridInput, nullptr, &size, 16) != 0) return {};
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t read = os::getRawInputData(block, os::ridInput, bytes.data(), &size, 16);
    if (read == os::rawInputError) return {};
    bytes.resize(read);
    return bytes;
}

os::LResult plainProc(os::WindowHandle w, std::uint32_t m, os::WParam wp, os::LParam lp) {
    return os::defWindowProcW(w, m, wp, lp);
}

std::uint32_t emptyRoutine(void*) { return 0; }

os::WndClassEx testClass(const wchar_t* name, os::WindowProc proc) {
    os::WndClassEx wc{};
    wc.size = sizeof(wc);
    wc.windowProc = proc;
    wc.className = name;
    return wc;
}

namespace {

Consumer* consumer = nullptr;

os::LResult consumerProc(os::WindowHandle w, std::uint32_t message, os::WParam wp, os::LParam lp) {
    std::lock_guard<std::mutex> lock(consumer->mutex);
    consumer->messages.push_back(message);
    // The block is read before defWindowProcW gets the message, while its handle is still valid.
    if (message == os::wmInput) consumer->inputSizes.push_back(readBlock(static_cast<os::RawInputHandle>(lp)).size());
    if (message == os::wmDisplayChange) consumer->displayChanges.emplace_back(wp, lp);
    if (message == os::wmTimer) consumer->timers.emplace_back(wp, os::getTickCount());
    return os::defWindowProcW(w, message, wp, lp);
}

std::uint32_t consumerLoop(void*) {
    os::WindowHandle w =
        os::createWindowExW(0, L"consumer", L"", 0, 0, 0, 1, 1, os::nullWindow, 0, os::nullModule, nullptr);
    registerTouchInput(w);
    // Set only after registration, so reports sent once SetUp returns already have a target
    // window.
    consumer->window.set_value(w);
    os::Message m{};
    // Ends on 0 for quit and also on -1 for an error, which a plain truth test would take for a
    // message.
    while (os::getMessageW(&m, w, 0, 0) > 0) {
        os::dispatchMessageW(&m);
        // Checked after dispatch, so the stop message is recorded like the others.
        if (m.message == qxmStop) break;
    }
    os::destroyWindow(w);
    return 0;
}

}  // namespace

void ConsumerTest::SetUp() {
    SimDesktopTest::SetUp();
    consumer = &state;
    os::WndClassEx wc = testClass(L"consumer", consumerProc);
    ASSERT_NE(os::registerClassExW(&wc), 0);
    thread = os::createThread(nullptr, 0, consumerLoop, nullptr, 0, nullptr);
    ASSERT_NE(os::handleValue(thread), 0u);
    window = state.window.get_future().get();
}

void ConsumerTest::TearDown() {
    os::postMessageW(window, qxmStop, 0, 0);
    os::waitForSingleObject(thread, os::infinite);
    os::closeHandle(thread);
    consumer = nullptr;
    SimDesktopTest::TearDown();
}

}  // namespace simtest
