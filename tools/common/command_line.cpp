/*
 * Holds the start-up steps the tools share, and turns CLI11's exceptions into exit statuses, so
 * that a caller only has to test whether a status came back.
 */
#include "command_line.h"

#include "recording/recording.h"

#include <CLI/CLI.hpp>

namespace tools {

int failure(std::ostream& err, const char* program, const std::string& what) {
    err << program << ": " << what << "\n";
    return 1;
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    const std::function<int(const std::string&)>& usageError) {
    // CallForHelp derives from ParseError, so its handler has to come first; otherwise --help
    // would end as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }
    return std::nullopt;
}

std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(recording::utf8FromWide(argv[i]));
    return arguments;
}

}  // namespace tools
