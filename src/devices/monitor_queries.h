// What the library asks of the monitors: the one with a given name, and the
// fields of a digitizer's entry that the monitor it covers fills.
#pragma once

#include "devices/digitizer_info.h"
#include "platform/os.h"
#include "support/qx_string.h"

#include <cstdint>

// The monitor whose device name is `name`, compared without case as Windows
// compares display device names; nullMonitor when there is none.
os::MonitorHandle monitorNamed(const TQXString<wchar_t>& name);

// Fills the monitor fields from the monitor at (0, y), or the nearest one,
// with the monitor's rectangle as the process sees it. True when every
// monitor field was filled.
bool mapToMonitor(std::int32_t y, DigitizerInfo& info);
// The same from a given monitor; false for nullMonitor.
bool fillMonitorFields(os::MonitorHandle monitor, DigitizerInfo& info);

// Fills monitorRect and orientation from the display's current mode.
bool readDisplaySettings(const wchar_t* monitorName, DigitizerInfo& info);
