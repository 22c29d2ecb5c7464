// One digitizer as the input thread knows it, and the table of them.
#pragma once

#include "core/active_contacts.h"
#include "devices/placement_reason.h"
#include "families/family.h"
#include "platform/os.h"
#include "transform/screen_transform.h"

#include <cstdint>
#include <map>
#include <string>

// Where a digitizer's monitor came from: the family's rule (the monitor at
// (0, 0), or the second screen's row), the monitor the system's pen
// settings name, or the library's own configuration.
enum class PlacementSource : std::uint8_t { familyRule, penSettings, configuration };

// monitorRect (right and bottom one past the last pixel), orientation
// (DMDO_DEFAULT, DMDO_90, DMDO_180, DMDO_270) and the calibration are the
// transform's (ScreenPlacement).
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
    PlacementSource placementSource = PlacementSource::familyRule;
    // What the sources weighed when the digitizer was last placed.
    PlacementReason placementReason;
    // The library's configuration set the orientation in place of the
    // display mode's.
    bool orientationConfigured = false;
    // calibrated and calibration, the configuration's affine map of the
    // normalised raw coordinates, are the transform's too (ScreenPlacement).
};

// Keyed by raw-input device handle; the enum's unsigned value gives the order.
using DeviceTable = std::map<os::DeviceHandle, DigitizerInfo>;
