// qxtouch-capture's command line and its run, from the arguments to the exit
// status: 0 done, 1 the capture could not be made, 2 bad usage.
#pragma once

#include <ostream>

namespace capture {

int runCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace capture
