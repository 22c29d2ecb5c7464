// libFuzzer target: any bytes as a RAWINPUT block read by the input window.
// The header, the RAWHID sizes and the report bytes all come from outside;
// nothing may be read beyond what was read from the system.
#include "input/raw_input_dispatch.h"
#include "platform/sim/desktop.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::size_t reportsSeen = 0;
std::size_t bytesSeen = 0;

// Touches every byte handed on, so that a report reaching past the block is
// caught by the address sanitizer.
void touchEveryByte(CQXTouchManager&, os::DeviceHandle, const std::uint8_t* report, std::uint32_t size) {
    ++reportsSeen;
    for (std::uint32_t i = 0; i < size; ++i) {
        bytesSeen += report[i];
    }
}

const ReportDecoders decoders{&touchEveryByte, &touchEveryByte};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CQXTouchManager manager;
    if (manager.deviceTable.empty()) {
        // Header device values 1 to 3 are known digitizers of each family;
        // any other handle sends the dispatcher into a re-enumeration of an
        // empty simulated desktop.
        manager.deviceTable[os::DeviceHandle{1}].family = Family0596;
        manager.deviceTable[os::DeviceHandle{2}].family = Family0EEF;
        manager.deviceTable[os::DeviceHandle{3}].family = FamilyNone;
    }
    // An exact-size copy: the sanitizer sees any read past its end.
    const std::vector<std::uint8_t> block(data, data + size);
    dispatchRawInput(manager, block.data(), block.size(), decoders);
    if (manager.deviceTable.size() != 3) {
        manager.deviceTable.clear();
    }
    // Re-enumerations write to the simulated debugger; keep it from growing.
    sim::desktop().clearDebugOutput();
    return 0;
}
