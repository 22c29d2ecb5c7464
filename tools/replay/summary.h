// --summary: per window, the touches it got by state and the gestures by
// code, as tables on standard error.
#pragma once

#include "replay_session.h"

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

namespace replay {

class CQXSummary {
public:
    explicit CQXSummary(const CQXReplaySession& session);
    void report(const ReportEffects& effects);
    void print(std::ostream& out, std::size_t reports) const;

private:
    struct WindowCounts {
        std::array<std::uint64_t, 3> touches{};  // down, move, up
        // By code: begin, update, end.
        std::map<std::int32_t, std::array<std::uint64_t, 3>> gestures;
    };
    const CQXReplaySession& session_;
    std::vector<WindowCounts> counts_;
};

}  // namespace replay
