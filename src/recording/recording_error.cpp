/*
 * Puts line, field and message into one text when the exception is built, so that what() needs no
 * work later.
 */
#include "recording/recording_error.h"

#include <utility>

namespace recording {
namespace {

std::string describe(std::size_t line, const std::string& field, const std::string& message) {
    std::string text = "line " + std::to_string(line) + ": ";
    if (!field.empty()) text += field + ": ";
    return text + message;
}

}  // namespace

// The base is built before the members, so describe() still sees the field that field_ then takes
// by move.
CQXRecordingError::CQXRecordingError(std::size_t line, std::string field, const std::string& message)
    : std::runtime_error(describe(line, field, message)), line_(line), field_(std::move(field)), message_(message) {}

CQXRecordingCutOff::CQXRecordingCutOff(std::size_t line)
    : CQXRecordingError(line, "", "truncated: the last line ends without a newline and is not complete JSON") {}

}  // namespace recording
