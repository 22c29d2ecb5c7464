// The monitors as the library places digitizers on them: each one's device
// name, the rectangle of its current display mode, its orientation and
// whether the driver reports one, read through the platform seam; and the
// lines `--list` prints of them.
#pragma once

#include "recording/recording.h"

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// In the order the system lists them; a monitor without information is left
// out. Throws std::bad_alloc when memory runs out during the walk.
std::vector<recording::RecordedMonitor> readMonitors();

// "2 monitors:", then one line each: "   \\.\DISPLAY1(0,0,1920,1080),
// orientation 0, primary".
void listMonitors(const std::vector<recording::RecordedMonitor>& monitors, std::ostream& out);

// The monitors' device names, separated by commas: "\\.\DISPLAY1, \\.\DISPLAY2".
std::string monitorNames(const std::vector<recording::RecordedMonitor>& monitors);

}  // namespace tools
