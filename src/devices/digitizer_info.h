// One digitizer as the input thread knows it, and the table of them.
#pragma once

#include "families/family.h"
#include "pipeline/contact_state.h"
#include "platform/os.h"
#include "transform/screen_transform.h"

#include <cstdint>
#include <map>
#include <string>

// monitorRect (right and bottom one past the last pixel) and orientation
// (DMDO_DEFAULT, DMDO_90, DMDO_180, DMDO_270) are the transform's
// (ScreenPlacement).
struct DigitizerInfo : ScreenPlacement {
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    std::uint32_t versionNumber = 0;
    std::string deviceName;  // device interface path, ANSI code page
    DigitizerFamily family = FamilyNone;
    ActiveContacts activeContacts;
    ReportFrame frame;  // the hybrid report frame it is in
    // The display mode's rectangle, where the process sees the monitor in
    // other pixels than the mode's (a scaled display, a DPI-unaware process)
    // and monitorRect is the monitor's rcMonitor; all 0 everywhere else.
    os::Rect modeRect{0, 0, 0, 0};
    std::string monitorName;  // ANSI code page
    bool isPrimary = false;
};

// Keyed by raw-input device handle; the enum's unsigned value gives the order.
using DeviceTable = std::map<os::DeviceHandle, DigitizerInfo>;
