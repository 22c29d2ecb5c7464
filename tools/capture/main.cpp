// qxtouch-capture: the desktop and every raw-input report of its touch
// screens, written as a recording (docs/capture.md).
#include "command.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
// The wide command line (linked with -municode): a file name beyond the ANSI
// code page reaches the program whole instead of as '?' or a best-fit
// look-alike of another file's name.
int wmain(int argc, wchar_t** argv) {
    const std::vector<std::string> arguments = capture::utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return capture::runCommand(argc, pointers.data(), std::cout, std::cerr);
}
#else
int main(int argc, char** argv) { return capture::runCommand(argc, argv, std::cout, std::cerr); }
#endif
