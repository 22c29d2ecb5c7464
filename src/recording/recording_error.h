// How a recording is refused: the line, the field and what is wrong.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace recording {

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

}  // namespace recording
