// qxtouch-capture: the desktop and every raw-input report of its touch
// screens, written as a recording (docs/capture.md).
#include "command.h"

#include <iostream>

int main(int argc, char** argv) { return capture::runCommand(argc, argv, std::cout, std::cerr); }
