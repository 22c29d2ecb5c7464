// A progress line on standard error for long replays, rewritten in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace replay {

class CQXProgress {
public:
    // `enabled`: standard error is a terminal. `totalBytes`: the recording's
    // size, 0 when it is not known (a pipe).
    CQXProgress(std::ostream& out, bool enabled, std::uintmax_t totalBytes);
    // Whether the line is to be shown or rewritten after this many reports.
    bool due(std::size_t reports) const noexcept;
    // `position`: how far the recording has been read.
    void update(std::size_t reports, std::uintmax_t position);
    // Clears the line, if one was shown.
    void finish();

private:
    std::ostream& out_;
    bool enabled_;
    std::uintmax_t totalBytes_;
    bool shown_ = false;
};

}  // namespace replay
