// What the tools' command lines share: the message of a run that could not
// be done, the parse with its --help and its usage error, and the wide
// arguments Windows hands wmain.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tools {

// "program: what" on `err`; 1, the exit status of a run that could not be
// done.
int failure(std::ostream& err, const char* program, const std::string& what);
// The exit status when the command line ends the run: --help printed on
// `out` (0), or a line the parser refuses, handed to `usageError` with the
// parser's message. Nothing when the run goes on.
std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    const std::function<int(const std::string&)>& usageError);
// Windows hands a program its arguments in UTF-16 (wmain): the same in UTF-8,
// so that no name is narrowed through the ANSI code page.
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv);

}  // namespace tools
