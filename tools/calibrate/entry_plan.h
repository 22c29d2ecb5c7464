// What a calibration writes and removes, decided before its first target,
// and where the library will place the panel once it is done: the fit is
// made on that placement, so that it holds for the touches the library
// will place.
#pragma once

#include "devices/configuration.h"
#include "devices/digitizer_info.h"
#include "entry_match.h"

#include <cstddef>
#include <string>
#include <vector>

namespace calibrate {

struct EntryPlan {
    MatchChoice match;
    // The written root's entries that apply to the panel and go, so that
    // none of them wins over the new one as the longer match (the new one's
    // own key is written over, and is not among them).
    std::vector<MatchingEntry> removed;
    // Shorter ones that another present panel takes too: the new entry wins
    // over them for this panel, and the other keeps its configuration.
    std::vector<MatchingEntry> kept;
    // The panel as the library will place it, its orientation included.
    DigitizerInfo placement;
};

// `panel` as the library places it now, with `configuration`; `paths` every
// present panel's path, `chosen` this one's index among them. The entry
// will name `monitorName` and keep an orientation the library takes from
// the configuration now: the entries it replaces may be where it came from.
EntryPlan planEntry(const DigitizerInfo& panel, const std::vector<std::string>& paths, std::size_t chosen,
                    const Configuration& configuration, bool machine, const std::wstring& monitorName,
                    const MatchChoice& match);

}  // namespace calibrate
