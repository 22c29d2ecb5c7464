// One digitizer as the input thread knows it, and the table of them.
#pragma once

#include "decode/report_frame.h"
#include "platform/os.h"

#include <cstdint>
#include <map>
#include <string>

// Selects the report decoder of a digitizer (devices/digitizer_family.h).
enum DigitizerFamily : std::int32_t {
    FamilyNone = 0,  // touch screens of other vendors: their reports are ignored
    Family0596 = 1,  // vendor 0x0596
    Family0EEF = 2,  // vendor 0x0EEF
};

// The contacts of a digitizer that are down at present, by contact id, each
// with the screen position of its latest down or move: where its up is put
// when the device goes away before the contact is lifted.
using ActiveContacts = std::map<std::int32_t, os::Point>;

struct DigitizerInfo {
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    std::uint32_t versionNumber = 0;
    std::string deviceName;  // device interface path, ANSI code page
    DigitizerFamily family = FamilyNone;
    ActiveContacts activeContacts;
    ReportFrame frame;                 // the hybrid report frame it is in
    os::Rect monitorRect{0, 0, 0, 0};  // right and bottom one past the last pixel
    // The display mode's rectangle, where the process sees the monitor in
    // other pixels than the mode's (a scaled display, a DPI-unaware process)
    // and monitorRect is the monitor's rcMonitor; all 0 everywhere else.
    os::Rect modeRect{0, 0, 0, 0};
    std::int32_t orientation = 0;           // DMDO_DEFAULT, DMDO_90, DMDO_180, DMDO_270
    std::string monitorName;                // ANSI code page
    bool isPrimary = false;
};

// Keyed by raw-input device handle; the enum's unsigned value gives the order.
using DeviceTable = std::map<os::DeviceHandle, DigitizerInfo>;
