// Writing a recording.
#pragma once

#include "recording/recording_error.h"
#include "recording/records.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace recording {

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
