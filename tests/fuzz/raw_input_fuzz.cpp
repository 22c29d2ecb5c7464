// libFuzzer target: any bytes as a RAWINPUT block read by the input window,
// through the real decoders and the rest of the pipeline. The header, the
// RAWHID sizes and the report bytes all come from outside; nothing may be
// read beyond what was read from the system.
#include "input/raw_input_dispatch.h"
#include "scenario/library_state.h"
#include "platform/sim/desktop.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static scenario::LibraryState manager;
    if (manager.deviceTable.size() != 3) {
        // Header device values 1 to 3 are known digitizers of each family;
        // any other handle sends the dispatcher into a re-enumeration of an
        // empty simulated desktop.
        manager.deviceTable.clear();
        manager.deviceTable[os::DeviceHandle{1}].family = Family0596;
        manager.deviceTable[os::DeviceHandle{2}].family = Family0EEF;
        manager.deviceTable[os::DeviceHandle{3}].family = FamilyNone;
        for (auto& entry : manager.deviceTable) entry.second.monitorRect = os::Rect{0, 0, 1920, 1080};
    }
    // An exact-size copy: the sanitizer sees any read past its end.
    const std::vector<std::uint8_t> block(data, data + size);
    dispatchRawInput(manager.input, block.data(), block.size());
    // Re-enumerations write to the simulated debugger; keep it from growing.
    sim::desktop().clearDebugOutput();
    return 0;
}
