/*
 * Builds the small inputs that the simulated desktop's tests share: a touch-screen device, a
 * raw-input registration, a window class and copies of raw bytes.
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
    // Usage page 0x0D with usage 0x04 is the HID touch screen, so reports of other device kinds
    // are not asked for.
    os::RawInputDevice device{0x0D, 0x04, flags, target};
    return os::registerRawInputDevices(&device, 1, sizeof(device));
}

std::vector<std::uint8_t> readBlock(os::RawInputHandle block) {
    std::uint32_t size = 0;
    // With a null buffer the call only fills in the block's size and returns 0; the second call
    // does the copy.
    if (os::getRawInputData(block, os::ridInput, nullptr, &size, 16) != 0) return {};
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t read = os::getRawInputData(block, os::ridInput, bytes.data(), &size, 16);
    if (read == os::rawInputError) return {};
    // Keeps just the bytes the call says it copied.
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

}  // namespace simtest
