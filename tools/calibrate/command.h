// qxtouch-calibrate's command line and its run, from the arguments to the
// exit status: 0 done, 1 nothing written (no panel, cancelled, refused), 2
// bad usage.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace calibrate {

// The arguments are UTF-8 (argv[0] the program's name). `in`: the console
// to ask which panel, when several are found and none is named; null when
// the console is not interactive.
int runCommand(int argc, const char* const* argv, std::istream* in, std::ostream& out, std::ostream& err);

}  // namespace calibrate
