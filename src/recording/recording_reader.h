// Reading a recording. The reader streams: it holds the desktop and one
// report at a time, so a recording of any length can be replayed in constant
// memory.
#pragma once

#include "recording/recording_error.h"
#include "recording/records.h"

#include <cstddef>
#include <istream>
#include <optional>
#include <vector>

namespace recording {

// The longest line a reader takes, its newline not counted: a line that runs
// on beyond it is an error, so that no file can make a reader grow without
// bound.
constexpr std::size_t maxRecordingLine = std::size_t{1} << 20;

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
    std::vector<char> buffer_;  // one line, of at most maxRecordingLine bytes
    std::size_t length_ = 0;
    bool lastHadNewline_ = true;
    bool spent_ = false;
    std::size_t line_ = 0;
};

}  // namespace recording
