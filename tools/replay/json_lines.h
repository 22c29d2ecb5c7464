// The replay's standard output: JSON Lines in the fixed format of
// docs/replay-output.md.
#pragma once

#include "replay_session.h"

#include <memory>
#include <ostream>

namespace replay {

// Which kinds of lines follow the devices line.
struct LineKinds {
    bool touches = true;
    bool gestures = true;
    bool notifications = true;
    bool why = true;
};

class CQXLineText;

class CQXJsonLines {
public:
    // `why`: a report that reached no window gets lines that say why.
    CQXJsonLines(std::ostream& out, LineKinds kinds, bool explain, bool why = false);
    ~CQXJsonLines();
    CQXJsonLines(const CQXJsonLines&) = delete;
    CQXJsonLines& operator=(const CQXJsonLines&) = delete;

    void devices(const CQXReplaySession& session);
    void report(const CQXReplaySession& session, const ReportEffects& effects);

private:
    std::ostream& out_;
    LineKinds kinds_;
    bool explain_;
    bool why_;
    // The line being written, reused from line to line.
    std::unique_ptr<CQXLineText> line_;
};

}  // namespace replay
