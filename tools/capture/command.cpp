/*
 * Turns the program's arguments into one of three runs: listing the digitizers, showing their
 * reports, or recording them to a file. runCommand parses the options, refuses combinations that
 * make no sense, and hands over to listDevices, show or record. Each run begins with a desktop
 * snapshot; show and record move it into a capture session, start the session's thread, wait for
 * the end and only then ask how it went. Status messages go to `err`, which leaves `out` to the
 * reports and the list.
 */
#include "command.h"

#include "capture_session.h"
#include "common/command_line.h"
#include "desktop_snapshot.h"
#include "device_listing.h"
#include "recording/recording.h"
#include "recording_file.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace capture {

namespace {

const char* const program = "qxtouch-capture";

int usageError(std::ostream& err, const std::string& what) {
    err << program << ": " << what << "\n"
        << "usage: " << program << " [--show] [--force] [--seconds N] (-o FILE | FILE)\n"
        << "       " << program << " --show [--seconds N]\n"
        << "       " << program << " --list\n";
    return 2;
}

int failure(std::ostream& err, const std::string& what) { return tools::failure(err, program, what); }

struct Options {
    std::string output;
    // Kept apart from `output` so that a command line naming a file both ways can be refused
    // instead of one name silently winning.
    std::string positional;
    bool force = false;
    bool list = false;
    bool show = false;
    std::uint32_t seconds = 0;  // 0: until stopped
};

// Until the end of the capture, or the time asked for.
void waitForTheEnd(CQXCaptureSession& session, const Options& options) {
    // With no limit the first test short-circuits and the endless wait below does the work. With a
    // limit, a true result means the capture ended early, for instance by Ctrl+C, and nothing is
    // left to do. The product cannot overflow: the option's range ends at 604800 s, which gives
    // 604800000 ms, well within 32 bits.
    if (options.seconds == 0 || !session.waitForEnd(options.seconds * 1000u)) {
        // requestStop only asks, and the loop still finishes the message in hand, so the endless
        // wait that follows is needed before the results are read.
        if (options.seconds != 0) session.requestStop();
        session.waitForEnd(os::infinite);
    }
}

// --show without a file: every report printed as it comes, nothing recorded.
int show(const Options& options, std::ostream& out, std::ostream& err) {
    DesktopSnapshot snapshot;
    if (!snapshotDesktop(snapshot)) {
        return failure(err, "cannot read the raw-input device list");
    }
    CQXCaptureSession session(std::move(snapshot), out);
    if (!session.start()) {
        return failure(err, "cannot start the capture's thread");
    }
    // The count comes from the session's snapshot, as the local one was moved from above.
    err << program << ": showing the reports of " << session.snapshot().digitizers.size() << " digitizers"
        << (options.seconds != 0 ? " for " + std::to_string(options.seconds) + " s" : std::string())
        << (session.stopsOnConsoleEvents() ? "; Ctrl+C stops" : "") << "\n";
    waitForTheEnd(session, options);
    // The capture thread owns this string while it runs, so it may be read only after
    // waitForTheEnd has returned.
    if (!session.failure().empty()) {
        return failure(err, session.failure());
    }
    err << program << ": " << session.reportsWritten() << " reports shown\n";
    return 0;
}

int record(const Options& options, const std::string& path, std::ostream& out, std::ostream& err) {
    DesktopSnapshot snapshot;
    // The snapshot comes before the file is created, so a failure here neither leaves an empty
    // recording behind nor costs an existing one under --force. Registry keys that cannot be
    // opened do not cause it; a failed device enumeration does.
    if (!snapshotDesktop(snapshot)) {
        return failure(err, "cannot read the raw-input device list");
    }
    // Only a warning: the recording goes on and the exit status is unaffected. The flag has to be
    // read here, before the snapshot is moved into the session.
    if (snapshot.configurationCut) {
        err << program << ": the configuration under Software\\qxtouch holds more than a recording takes ("
            << recording::maxConfigurationKeys << " keys, " << recording::maxConfigurationValuesPerKey
            << " values a key, " << recording::maxConfigurationData
            << " bytes a value); what is beyond it is not recorded\n";
    }
    // Nothing is overwritten by accident: a recording is often all there is
    // of a fault seen once. The creation itself refuses a name that exists,
    // so nothing can make the file between a look and the creation.
    std::uint32_t error = 0;
    const std::unique_ptr<CQXRecordingFile> file = CQXRecordingFile::create(path, options.force, error);
    if (!file) {
        // Selects the overload of is_directory that does not throw; if the look itself fails, the
        // general message below is given.
        std::error_code ignored;
        if (error == os::errorFileExists || error == os::errorAlreadyExists) {
            return failure(err, path + " exists; --force overwrites it");
        }
        if (std::filesystem::is_directory(std::filesystem::u8path(path), ignored)) {
            return failure(err, path + " is a directory");
        }
        return failure(err, "cannot create " + path);
    }
    // Declared after `file`, so destroyed before it: on every return the session's destructor
    // waits for the capture thread while the file it writes to still exists.
    CQXCaptureSession session(*file, std::move(snapshot), options.show ? &out : nullptr);
    // The constructor has already tried to write the first line, so an unwritable file is reported
    // before any thread starts.
    if (!file->stream()) {
        return failure(err, "cannot write " + path);
    }
    if (!session.start()) {
        return failure(err, "cannot start the capture's thread");
    }
    const bool handled = session.stopsOnConsoleEvents();
    err << program << ": recording " << session.snapshot().digitizers.size() << " digitizers to " << path
        << (options.seconds != 0 ? " for " + std::to_string(options.seconds) + " s" : std::string())
        << (handled ? "; Ctrl+C stops" : "") << "\n";
    waitForTheEnd(session, options);

    if (!session.failure().empty()) {
        // What was written before the failure stays in the file, hence the count beside the
        // reason.
        return failure(err, session.failure() + " (" + std::to_string(session.reportsWritten()) +
                                " reports written to " + path + ")");
    }
    err << program << ": " << session.reportsWritten() << " reports written to " << path << "\n";
    if (session.reportsOfUnknownDevices() != 0) {
        err << program << ": " << session.reportsOfUnknownDevices()
            << " reports of a device plugged in after the start were left out; capture again to include it\n";
    }
    return 0;
}

}  // namespace

int runCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Records the desktop as qxtouch sees it and every raw-input report of its touch screens, "
        "as a recording qxtouch-replay plays.",
        program};
    // A file name is a file name: "/captures/out.jsonl" (an absolute path of
    // the current drive, or a Unix path under Wine) is no /option.
    app.allow_windows_style_options(false);
    Options options;
    app.add_option("-o,--output", options.output, "the recording to write")->type_name("FILE");
    app.add_option("file", options.positional, "the recording to write, as -o")->type_name("FILE");
    app.add_flag("--force", options.force, "overwrite FILE if it exists");
    // The range starts at 1, so a 0 in `seconds` can only be the default, and the tests against 0
    // reliably mean that the option was not given.
    app.add_option("--seconds", options.seconds, "stop after N seconds (default: at Ctrl+C or a close)")
        ->type_name("N")
        ->check(CLI::Range(1u, 7u * 24u * 3600u));
    app.add_flag("--show", options.show,
                 "print each report as it arrives, decoded: device, contact, state, raw and screen point, window");
    app.add_flag("--list", options.list,
                 "print the digitizers, the monitor the library puts each on and why, and record nothing");
    const std::optional<int> parsed = tools::parseCommandLine(
        app, argc, argv, out, [&err](const std::string& what) { return usageError(err, what); });
    // A value here is a final exit status, such as the 2 that usageError returns through the
    // lambda; without one the run goes on.
    if (parsed) return *parsed;
    const bool hasOutput = !options.output.empty() || !options.positional.empty();
    // Exceptions become a message and a failure status here, among them the std::bad_alloc
    // snapshotDesktop throws when the walk over the monitors fails.
    try {
        if (options.list) {
            if (hasOutput || options.force || options.seconds != 0 || options.show) {
                return usageError(err, "--list records nothing: it takes no FILE, --force, --seconds or --show");
            }
            DesktopSnapshot snapshot;
            if (!snapshotDesktop(snapshot)) {
                return failure(err, "cannot read the raw-input device list");
            }
            listDevices(snapshot, out);
            // Flushed first so that a write error still held back by buffering shows in the
            // stream's state tested next.
            out.flush();
            return out ? 0 : failure(err, "cannot write the list");
        }
        if (!options.output.empty() && !options.positional.empty()) {
            return usageError(err, "one output file: -o FILE or FILE, not both");
        }
        // Only --show without a name comes here: "--show out.jsonl" passes on to record, which
        // prints the reports and writes them too.
        if (!hasOutput && options.show) {
            if (options.force) {
                return usageError(err, "--force without a FILE");
            }
            return show(options, out, err);
        }
        if (!hasOutput) {
            return usageError(err, "no output file: -o FILE");
        }
        // At most one of the two names is set by now, and at least one, so this picks the one
        // given.
        return record(options, options.output.empty() ? options.positional : options.output, out, err);
    } catch (const std::exception& error) {
        return failure(err, error.what());
    }
}

}  // namespace capture
