// The "explain" object of a gesture line: the classifier's reasoning for the
// slice that queued the event (docs/replay-output.md).
#pragma once

#include "slice_collector.h"

#include <nlohmann/json.hpp>

namespace replay {

nlohmann::ordered_json explainSlice(const ObservedSlice& slice, const GestureEvent& event);

}  // namespace replay
