// Touch recordings: a desktop and the raw-input reports of its digitizers,
// one JSON Lines file (docs/recording-format.md). Written by qxtouch-capture
// on a real desktop and by the example generator, read by qxtouch-replay, the
// tests and the fuzz targets. It knows nothing of either backend, so that
// the Windows build writes recordings with the same code the host reads them
// with.
//
// The reader streams: it holds the desktop and one report at a time, so a
// recording of any length can be replayed in constant memory.
#pragma once

#include "platform/os.h"

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace recording {

constexpr int recordingVersion = 1;

struct RecordedMonitor {
    std::wstring device;  // "\\.\DISPLAY1"
    os::Rect rect{0, 0, 0, 0};
    bool primary = false;
    std::uint32_t orientation = 0;   // DMDO_DEFAULT ... DMDO_270
    bool reportsOrientation = true;  // whether the mode's fields carry DM_DISPLAYORIENTATION
};

struct RecordedDigitizer {
    std::string id;  // the name reports refer to it by, unique in the recording
    std::uint32_t type = os::rimTypeHid;
    std::uint16_t usagePage = 0x0D;
    std::uint16_t usage = 0x04;
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::uint32_t version = 0;
    std::string path;  // device interface path, as the raw-input device list gives it
};

// A value under HKLM\SOFTWARE\Microsoft\Wisp\Pen\Digimon.
struct RecordedRegistryValue {
    std::wstring name;
    std::uint32_t type = os::regSz;
    std::wstring text;                // REG_SZ and REG_EXPAND_SZ
    std::vector<std::uint8_t> bytes;  // any other type, as stored
};

// "REG_SZ", "REG_DWORD", ... as the format names registry types; null for a
// type it knows by number only.
const char* registryTypeName(std::uint32_t type);

struct RecordedWindow {
    std::string name;             // unique in the recording
    os::Rect rect{0, 0, 0, 0};    // window rectangle: screen coordinates, or the parent's client for a child
    os::Rect client{0, 0, 0, 0};  // client rectangle relative to the window's top-left; empty: the whole window
    std::uint32_t style = 0;      // WS_CHILD for a child window; WS_VISIBLE is set from `visible`
    std::string parent;           // empty: a top-level window
    bool visible = true;
    bool touches = false;   // registered for touches
    bool gestures = false;  // registered for gestures
};

struct RecordedDesktop {
    int version = recordingVersion;
    std::vector<RecordedMonitor> monitors;
    std::vector<RecordedDigitizer> digitizers;
    std::vector<RecordedRegistryValue> penMapping;
    std::vector<RecordedWindow> windows;  // may be empty: replay then makes one per monitor
};

// What a line after the first holds: a report, or a digitizer that was
// plugged in or unplugged at that tick.
enum class RecordedKind { report, arrival, removal };

struct RecordedReport {
    RecordedReport() = default;
    // A report line.
    RecordedReport(std::uint32_t at, std::string from, std::vector<std::uint8_t> report)
        : tick(at), digitizer(std::move(from)), bytes(std::move(report)) {}

    std::uint32_t tick = 0;
    std::string digitizer;  // a RecordedDigitizer::id
    std::vector<std::uint8_t> bytes;  // a report's; empty for an arrival or a removal
    RecordedKind kind = RecordedKind::report;
    // An arrival of a digitizer that no earlier line describes carries its
    // description (its id is `digitizer`); an arrival of one described
    // before (plugged in again) carries none.
    std::optional<RecordedDigitizer> arrived;
};

// What is wrong with a recording, and where: the 1-based line and the field
// ("" when the line as a whole is wrong).
// what() reads "line 3: report: odd number of hex digits".
class CQXRecordingError : public std::runtime_error {
public:
    CQXRecordingError(std::size_t line, std::string field, const std::string& message);
    std::size_t line() const noexcept { return line_; }
    const std::string& field() const noexcept { return field_; }
    // The message alone, without the line and the field.
    const std::string& message() const noexcept { return message_; }

private:
    std::size_t line_;
    std::string field_;
    std::string message_;
};

// A last line that ends without its newline and is not complete JSON: the
// file was cut off while that line was written (a writer that crashed, a
// power loss, a full disk). Every report before it has been returned; a
// caller that takes such a recording as one that ended early may go on as at
// its end. Only ever thrown for the last line of a file, and for a first
// line (the desktop) only from the constructor, where nothing can go on.
class CQXRecordingCutOff : public CQXRecordingError {
public:
    explicit CQXRecordingCutOff(std::size_t line);
};

// The longest line a reader takes, its newline not counted: a line that runs
// on beyond it is an error, so that no file can make a reader grow without
// bound.
constexpr std::size_t maxRecordingLine = std::size_t{1} << 20;

// The digitizers a recording has described so far, by id, and whether each
// is plugged in at the line in hand.
using DigitizerPresence = std::map<std::string, bool>;

class CQXRecordingReader {
public:
    // Reads and checks the first line. Throws CQXRecordingError for a file that
    // is not a recording, an unknown version or a bad desktop (a
    // CQXRecordingCutOff when the file ends inside its first line).
    explicit CQXRecordingReader(std::istream& in);

    const RecordedDesktop& desktop() const noexcept { return desktop_; }

    // The next report, arrival or removal, or nothing at the end. Throws
    // CQXRecordingError for a bad line (odd-length hex, an unknown digitizer,
    // the removal of one that is not plugged in, ...), and its
    // CQXRecordingCutOff for a last line that ends without its newline and does
    // not parse; everything before it has been returned already. After an
    // error the reader is spent: next() gives nothing more.
    std::optional<RecordedReport> next();

    // The line number of the report last returned.
    std::size_t line() const noexcept { return line_; }

private:
    // The next line that is not blank, into the first length_ bytes of
    // buffer_; false at the end.
    bool nextLine();

    std::istream& in_;
    RecordedDesktop desktop_;
    DigitizerPresence digitizers_;
    std::vector<char> buffer_;               // one line, of at most maxRecordingLine bytes
    std::size_t length_ = 0;
    bool lastHadNewline_ = true;
    bool spent_ = false;
    std::size_t line_ = 0;
};

// The format's text is UTF-8; the desktop's names are wide (UTF-16 on
// Windows, code points on the host). A sequence that is not UTF-8 becomes
// U+FFFD.
std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& wide);

// Writes a recording line by line, flushing each unless told otherwise, so
// that a recording cut off keeps every line written before. Throws
// CQXRecordingError for a desktop or a report that a reader would refuse.
class CQXRecordingWriter {
public:
    CQXRecordingWriter(std::ostream& out, const RecordedDesktop& desktop, bool flushEachLine = true);
    // A report, an arrival or a removal line, by `report.kind`.
    void write(const RecordedReport& report);

private:
    std::ostream& out_;
    DigitizerPresence digitizers_;
    bool flushEachLine_;
    std::size_t line_ = 1;
    std::string buffer_;
};

}  // namespace recording
