// A replay holds no more memory for a long recording than for a short one:
// a device the library leaves out and a digitizer unplugged and plugged in
// again and again take no more than plain reports do.
#include "sanitized.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The recordings' length in lines: long enough that anything kept per line
// outweighs the program itself, short enough for the suite.
constexpr std::uint64_t lines = 100000;

struct RecordingCase {
    const char* name;  // the case's
    const char* what;
    const char* option;   // of qxtouch-make-recordings
    std::uint64_t count;  // its N
};

// The peak resident memory of a replay of the recording the option writes,
// in kilobytes.
long replayPeak(const RecordingCase& c) {
    const std::string path = qxtest::scratchDirectory() + "/" + (c.option + 2) + ".jsonl";
    const qxtest::ToolRun made = qxtest::runTool(QXTOUCH_MAKE_RECORDINGS, {c.option, std::to_string(c.count), path});
    EXPECT_EQ(made.status, 0) << made.err;
    const qxtest::QuietRun replayed = qxtest::runToolQuietly(QXTOUCH_REPLAY, {path});
    EXPECT_EQ(replayed.status, 0);
    std::filesystem::remove(path);
    return replayed.peakResidentKbytes;
}

class ReplayMemoryTest : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(ReplayMemoryTest, StaysWithinTwiceThatOfPlainReports) {
    if (qxtest::sanitized) {
        // The sanitizer keeps freed memory in quarantine, up to hundreds of
        // megabytes, and its shadow grows with it: the peak says nothing.
        GTEST_SKIP() << "peak memory under a sanitizer is the sanitizer's";
    }
    static const long plain = replayPeak(RecordingCase{"Plain", "plain reports", "--many", lines});
    const long peak = replayPeak(GetParam());
    std::printf("[ memory   ] %s: peak %ld kB, plain reports %ld kB\n", GetParam().what, peak, plain);
    EXPECT_LE(peak, 2 * plain);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, ReplayMemoryTest,
    ::testing::Values(RecordingCase{"LeftOutDevice", "reports of a device the library leaves out", "--left-out", lines},
                      RecordingCase{"Replugs", "a finger down, a removal and an arrival, again and again", "--replugs",
                                    lines / 3}),
    [](const ::testing::TestParamInfo<RecordingCase>& param) { return std::string(param.param.name); });

}  // namespace
