// qxtouch-replay: replays a touch recording through the library on the
// simulated desktop and prints what it did (docs/replay-output.md).
#include "json_lines.h"
#include "progress.h"
#include "replay_session.h"
#include "summary.h"
#include "svg_picture.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Bad input of any kind: a file that cannot be read or is no recording, a
// bad line, a bad command line.
constexpr int exitBadInput = 2;
// The library could not be run on the recording's desktop.
constexpr int exitReplayFailed = 1;

struct Options {
    std::string recording;
    bool explain = false;
    bool why = false;
    std::string svg;
    bool summary = false;
    bool threaded = false;
    std::vector<std::string> only;
};

void reportRecordingError(const std::string& file, const recording::CQXRecordingError& error) {
    std::cerr << "qxtouch-replay: " << file << ": line " << error.line();
    if (!error.field().empty()) {
        std::cerr << ", field \"" << error.field() << "\"";
    }
    std::cerr << ": " << error.message() << '\n';
}

replay::LineKinds kindsOf(const std::vector<std::string>& only) {
    if (only.empty()) {
        return replay::LineKinds{};
    }
    replay::LineKinds kinds{false, false, false, false};
    for (const std::string& kind : only) {
        kinds.touches = kinds.touches || kind == "touches";
        kinds.gestures = kinds.gestures || kind == "gestures";
        kinds.notifications = kinds.notifications || kind == "notify";
        kinds.why = kinds.why || kind == "why";
    }
    return kinds;
}

int run(const Options& options) {
    std::ifstream file;
    std::istream* in = &std::cin;
    std::uintmax_t totalBytes = 0;
    const std::string shownName = options.recording == "-" ? "standard input" : options.recording;
    if (options.recording != "-") {
        file.open(options.recording, std::ios::binary);
        if (!file) {
            std::cerr << "qxtouch-replay: cannot open " << options.recording << ": " << std::strerror(errno) << '\n';
            return exitBadInput;
        }
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        file.seekg(0, std::ios::beg);
        totalBytes = size > 0 ? static_cast<std::uintmax_t>(size) : 0;
        in = &file;
    }

    try {
        recording::CQXRecordingReader reader(*in);
        // --explain says why for a gesture, and for a report that reached no
        // window as well.
        const bool why = options.why || options.explain;
        replay::CQXReplaySession session(reader.desktop(), options.explain || !options.svg.empty(), why,
                                         options.threaded ? replay::ReportThread::input
                                                          : replay::ReportThread::replay);
        if (!session.takesInput()) {
            std::cerr << "qxtouch-replay: the library registered for no raw input: no report will reach it\n";
        }
        replay::CQXJsonLines lines(std::cout, kindsOf(options.only), options.explain, why);
        lines.devices(session);
        std::optional<replay::CQXSvgPicture> picture;
        if (!options.svg.empty()) {
            picture.emplace(options.svg, reader.desktop(), session);
        }
        std::optional<replay::CQXSummary> summary;
        if (options.summary) {
            summary.emplace(session);
        }
        replay::CQXProgress progress(std::cerr, ::isatty(STDERR_FILENO) != 0, totalBytes);

        replay::ReportEffects effects;
        std::size_t reports = 0;
        std::optional<recording::CQXRecordingError> badLine;
        std::size_t cutOffLine = 0;
        try {
            while (const std::optional<recording::RecordedReport> report = reader.next()) {
                session.replay(reports, *report, effects);
                lines.report(session, effects);
                if (picture) {
                    picture->report(session, effects);
                }
                if (summary) {
                    summary->report(effects);
                }
                ++reports;
                if (progress.due(reports)) {
                    const std::streamoff position = in->tellg();
                    progress.update(reports, position > 0 ? static_cast<std::uintmax_t>(position) : 0);
                }
            }
        } catch (const recording::CQXRecordingCutOff& error) {
            // What a capture leaves when it is killed or the machine loses
            // power in the middle of a line: the recording simply ends
            // early, and every report it holds has been replayed.
            cutOffLine = error.line();
        } catch (const recording::CQXRecordingError& error) {
            // Everything before the bad line has been replayed; it is still
            // printed, drawn and counted before the line is reported.
            badLine = error;
        }
        progress.finish();
        std::cout.flush();
        if (picture) {
            picture->finish();
            std::cerr << "qxtouch-replay: picture in " << options.svg << '\n';
        }
        if (summary) {
            summary->print(std::cerr, reports);
        }
        if (badLine) {
            reportRecordingError(shownName, *badLine);
            return exitBadInput;
        }
        if (cutOffLine != 0) {
            std::cerr << "qxtouch-replay: " << shownName << ": line " << cutOffLine
                      << " is cut off (the recording ends inside it, without a newline); "
                      << "the reports before it were replayed\n";
        }
        if (!std::cout) {
            std::cerr << "qxtouch-replay: writing standard output failed\n";
            return exitReplayFailed;
        }
        return 0;
    } catch (const recording::CQXRecordingError& error) {
        std::cout.flush();
        reportRecordingError(shownName, error);
        return exitBadInput;
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "qxtouch-replay: " << error.what() << '\n';
        return exitReplayFailed;
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Binary, not text mode: the lines end in LF as on every other system,
    // so that a replay on Windows gives, byte for byte, what the same
    // recording gives anywhere else; and a recording on standard input is
    // read as its bytes, as a named one is (text mode would drop its
    // carriage returns and end it at the first Ctrl-Z).
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
    Options options;
    CLI::App app{
        "Replays a touch recording through the qxtouch library on a simulated desktop and prints, as\n"
        "JSON Lines, where each digitizer was placed and every touch, gesture and notification the\n"
        "recorded reports caused (docs/replay-output.md).",
        "qxtouch-replay"};
    // A file name is a file name: "/captures/tap.jsonl" (an absolute path of
    // the current drive, or a Unix path under Wine) is no /option.
    app.allow_windows_style_options(false);
    app.add_option("recording", options.recording,
                   "the recording (JSON Lines, docs/recording-format.md); - for standard input")
        ->required();
    app.add_flag("--explain", options.explain,
                 "give each gesture line the classifier's reasoning, and say why (as --why)");
    app.add_flag("--why", options.why, "say why each report that reached no window reached none");
    app.add_option("--svg", options.svg, "draw the desktop, the contacts' paths and the gestures into FILE")
        ->type_name("FILE");
    app.add_flag("--summary", options.summary, "print a table per window on standard error");
    app.add_flag("--threaded", options.threaded,
                 "hand every report to the library's input thread and wait for it, as in an application\n"
                 "(slower; the output is the same)");
    app.add_option("--only", options.only, "print only these lines after the devices line (repeatable)")
        ->type_name("touches|gestures|notify|why")
        ->check(CLI::IsMember({"touches", "gestures", "notify", "why"}))
        ->allow_extra_args(false)
        ->delimiter(',');
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? 0 : exitBadInput;
    }
    return run(options);
}
