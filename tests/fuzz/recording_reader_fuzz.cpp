// libFuzzer target: the recording reader on any bytes. It may refuse them
// with a CQXRecordingError and nothing else, and say that a line was cut off
// only of the last line of bytes that do not end in a newline; what it
// accepts must be what a reader would accept again once written back.
#include "recording/recording.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Traps, so that libFuzzer keeps the input, after naming the line that failed.
void check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    __builtin_trap();
}

// Whether `line` (from 1) is the last line of the bytes and they end
// without a newline.
bool endsCutOff(const std::uint8_t* data, std::size_t size, std::size_t line) {
    if (size == 0 || data[size - 1] == '\n') return false;
    std::size_t newlines = 0;
    for (std::size_t i = 0; i < size; ++i) newlines += data[i] == '\n' ? 1 : 0;
    return line == newlines + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        recording::CQXRecordingReader reader(in);
        std::ostringstream out;
        recording::CQXRecordingWriter writer(out, reader.desktop(), false);
        std::size_t reports = 0;
        std::size_t lastLine = 1;
        try {
            while (auto report = reader.next()) {
                check(reader.line() > lastLine);
                lastLine = reader.line();
                writer.write(*report);
                ++reports;
            }
            check(!reader.next());
        } catch (const recording::CQXRecordingCutOff& error) {
            check(endsCutOff(data, size, error.line()));
            check(!reader.next());
        } catch (const recording::CQXRecordingError& error) {
            check(error.line() >= 1);
            // A spent reader gives nothing more.
            check(!reader.next());
        }
        // What was accepted reads back the same way.
        std::istringstream again(out.str());
        recording::CQXRecordingReader second(again);
        std::size_t reread = 0;
        while (second.next()) ++reread;
        check(reread == reports);
    } catch (const recording::CQXRecordingCutOff& error) {
        check(endsCutOff(data, size, error.line()));
    } catch (const recording::CQXRecordingError& error) {
        check(error.line() <= size + 1);
    }
    return 0;
}
