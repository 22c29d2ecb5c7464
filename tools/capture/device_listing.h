// `--list`: the digitizers the library finds, the monitor it puts each on
// and why, the monitors and the pen-mapping values, in words for a person at
// a console asking why a touch screen drives the wrong monitor.
#pragma once

#include "desktop_snapshot.h"

#include <ostream>

namespace capture {

void listDevices(const DesktopSnapshot& snapshot, std::ostream& out);

}  // namespace capture
