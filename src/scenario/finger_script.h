// Fingers as lists of samples: when and where each lies on the virtual
// screen, from its down to its up. The kit turns them into the reports a
// digitizer would send, one per device and moment, so that a test writes a
// tap, a pinch or two panels over one window as data and reads the reports
// back in their order. Host only.
#pragma once

#include "platform/os.h"

#include <cstdint>
#include <vector>

namespace scenario {

struct FingerSample {
    std::uint32_t tick;
    std::int32_t x;  // virtual-screen pixels
    std::int32_t y;
};

// A finger on one digitizer: its first sample is its down, the others its
// moves, and the last its up when it lifts.
struct ScriptedFinger {
    std::uint32_t device;  // TouchPoint::device
    std::int32_t contactId;
    std::vector<FingerSample> samples;
    bool lifts = true;
    bool liftedByLibrary = false;  // its up is one the library makes when the device goes
};

struct ScriptedContact {
    std::int32_t contactId;
    std::int32_t state;  // TOUCH_DOWN, TOUCH_MOVE or TOUCH_UP
    os::Point screen;
    bool madeByLibrary;
};

// The samples of one device at one tick.
struct ScriptedReport {
    std::uint32_t device;
    std::uint32_t tick;
    std::vector<ScriptedContact> contacts;  // in the order of the fingers
};

// The fingers' reports in time, then by device handle. Ticks count on from
// the earliest down, which no sample comes before, and may wrap; the downs
// lie within 2^31 ms of one another.
std::vector<ScriptedReport> reportsOf(const std::vector<ScriptedFinger>& fingers);

}  // namespace scenario
