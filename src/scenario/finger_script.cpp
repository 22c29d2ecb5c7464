/*
 * Regroups samples listed by finger into reports listed by time. It finds the earliest down, files
 * each sample under the report of its device and tick, and sorts the reports by their distance
 * from that down.
 */
#include "scenario/finger_script.h"

#include "qxtouch.h"

#include <algorithm>
#include <cstddef>

namespace scenario {

std::vector<ScriptedReport> reportsOf(const std::vector<ScriptedFinger>& fingers) {
    std::vector<ScriptedReport> reports;
    if (fingers.empty() || fingers.front().samples.empty()) {
        return reports;
    }
    // The earliest down, on a clock that may wrap: the downs lie within
    // 2^31 ms of one another.
    std::uint32_t start = fingers.front().samples.front().tick;
    for (const ScriptedFinger& finger : fingers) {
        // The signed difference orders ticks across a wrap: from 0xFFFFFFF0 to 0x10 it is +32, so
        // 0x10 counts as later.
        if (!finger.samples.empty() && static_cast<std::int32_t>(finger.samples.front().tick - start) < 0) {
            start = finger.samples.front().tick;
        }
    }
    // Finds the report or appends an empty one. The reference holds only until the next append, so
    // it is used at once.
    const auto reportAt = [&](std::uint32_t device, std::uint32_t tick) -> ScriptedReport& {
        const auto at = std::find_if(reports.begin(), reports.end(),
                                     [&](const ScriptedReport& r) { return r.device == device && r.tick == tick; });
        if (at != reports.end()) {
            return *at;
        }
        reports.push_back(ScriptedReport{device, tick, {}});
        return reports.back();
    };
    for (const ScriptedFinger& finger : fingers) {
        for (std::size_t i = 0; i < finger.samples.size(); ++i) {
            const FingerSample& sample = finger.samples[i];
            const bool up = finger.lifts && i + 1 == finger.samples.size();
            // The down is tested first: a finger with a single sample gives a down and no up, even
            // when it lifts.
            const std::int32_t state = i == 0 ? TOUCH_DOWN : up ? TOUCH_UP : TOUCH_MOVE;
            reportAt(finger.device, sample.tick)
                .contacts.push_back(ScriptedContact{finger.contactId, state, os::Point{sample.x, sample.y},
                                                    up && finger.liftedByLibrary});
        }
    }
    // One report per device and tick: the order is total.
    std::sort(reports.begin(), reports.end(), [start](const ScriptedReport& a, const ScriptedReport& b) {
        // Unsigned distances keep the order over a wrap, where comparing the ticks themselves
        // would put 0x10 before 0xFFFFFFF0.
        const std::uint32_t sinceA = a.tick - start;
        const std::uint32_t sinceB = b.tick - start;
        return sinceA != sinceB ? sinceA < sinceB : a.device < b.device;
    });
    return reports;
}

}  // namespace scenario
