// qxtouch-calibrate: a touch screen calibrated over its monitor, and the
// library's configuration of it written (docs/calibration.md).
#include "command.h"
#include "common/command_line.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::string> arguments = tools::utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    std::istream* in = _isatty(_fileno(stdin)) ? &std::cin : nullptr;
    return calibrate::runCommand(argc, pointers.data(), in, std::cout, std::cerr);
}
#else
#include <unistd.h>

int main(int argc, char** argv) {
    return calibrate::runCommand(argc, argv, isatty(0) ? &std::cin : nullptr, std::cout, std::cerr);
}
#endif
