// Why a report reached no window: the lines --why prints for a report that
// yielded no touch record and no gesture event, read off what the library's
// own stages answered (report_witness.h).
#pragma once

#include "replay_session.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace replay {

// Nothing for a report that reached a window, or for an arrival or removal;
// otherwise one line for the report as a whole, or one per contact.
std::vector<nlohmann::ordered_json> whyNothing(const CQXReplaySession& session, const ReportEffects& effects);

}  // namespace replay
