// The desktop as the library sees it, read through the platform seam: the
// monitors with their current modes, the touch screens of the library's own
// enumeration, placed on their monitors by its rules, the pen-mapping
// registry values its rule reads, and its configuration's registry keys.
#pragma once

#include "devices/configuration.h"
#include "devices/digitizer_info.h"
#include "platform/os.h"
#include "recording/recording.h"

#include <string>
#include <vector>

namespace capture {

struct CapturedDigitizer {
    std::string id;  // its name in the recording: "touch1", "touch2", ... in device-table order
    os::DeviceHandle device{};
    DigitizerInfo info;  // as the library entered it in its device table
};

struct DesktopSnapshot {
    recording::RecordedDesktop recorded;  // the recording's first line
    std::vector<CapturedDigitizer> digitizers;
    // The library's configuration as it read it to place them.
    Configuration configuration;
    // The configuration holds more than a recording takes
    // (recording::maxConfigurationKeys ...): what is beyond it is left out.
    bool configurationCut = false;
};

// False when the raw-input device list cannot be read; every other thing
// that cannot be read is left out (a monitor without information, a registry
// value that cannot be enumerated).
bool snapshotDesktop(DesktopSnapshot& snapshot);

// The description of a digitizer that the recording's lines carry.
recording::RecordedDigitizer recordedDigitizer(const CapturedDigitizer& captured);

// A touch screen that arrived while the capture runs, as the library's own
// enumeration enters it: its handle and information into `captured` (the id
// is the caller's). False when the device list cannot be read or does not
// hold it as a touch screen.
bool enterArrivedDigitizer(os::DeviceHandle device, CapturedDigitizer& captured);

// The recording id of a device, or null for one the snapshot does not hold.
const std::string* digitizerIdOf(const DesktopSnapshot& snapshot, os::DeviceHandle device);

}  // namespace capture
