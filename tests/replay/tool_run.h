// Running a program as a process and taking what it printed and its exit
// status, for the tests of the command-line tools.
#pragma once

#include <string>
#include <vector>

namespace qxtest {

struct ToolRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `arguments`, standard input from `input` (a path).
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& input = "/dev/null");

struct QuietRun {
    int status = -1;              // as ToolRun's
    long peakResidentKbytes = 0;  // the most memory it had resident at once
};

// Runs `program` with `arguments` and nothing on standard input, its output
// thrown away, as a measurement of its memory runs it.
QuietRun runToolQuietly(const std::string& program, const std::vector<std::string>& arguments);

// A fresh directory of the test's own, and a file written in it.
std::string scratchDirectory();
std::string writeScratchFile(const std::string& name, const std::string& text);
std::string readFile(const std::string& path);

}  // namespace qxtest
