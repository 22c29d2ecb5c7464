// qxtouch-capture's command line and its run, from the arguments to the exit
// status: 0 done, 1 the capture could not be made, 2 bad usage.
#pragma once

#include "common/command_line.h"

#include <ostream>
#include <string>
#include <vector>

namespace capture {

// The arguments are UTF-8 (argv[0] the program's name).
int runCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
// Windows hands a program its arguments in UTF-16 (wmain): the same in UTF-8,
// for runCommand, so that no name is narrowed through the ANSI code page.
using tools::utf8Arguments;

}  // namespace capture
