/*
 * Works out, without writing anything, what storing a calibration entry for one panel would do to
 * the configuration. It sorts the entries that already apply to the panel into those to remove and
 * those to keep, then builds the configuration as it would stand afterwards in a copy. The panel
 * is placed against that copy, so the resulting placement reflects the new entry and not the old
 * ones.
 */
#include "entry_plan.h"

#include "calibration_store.h"
#include "devices/digitizer_placement.h"
#include "platform/os.h"
#include "scenario/registry_data.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace calibrate {

namespace {

// Registry key names are compared without regard to case.
bool sameKey(const std::wstring& a, const std::wstring& b) {
    // The size test must come first: std::equal is given no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<std::wint_t>(x)) == std::towlower(static_cast<std::wint_t>(y));
           });
}

bool takenByAnother(const std::wstring& match, const std::vector<std::string>& paths, std::size_t chosen) {
    const std::vector<std::size_t> matched = panelsMatched(match, paths);
    return std::any_of(matched.begin(), matched.end(), [chosen](std::size_t i) { return i != chosen; });
}

StoredValue stored(std::uint32_t type, std::vector<std::uint8_t> data) {
    StoredValue value;
    value.present = true;
    value.type = type;
    value.data = std::move(data);
    return value;
}

}  // namespace

EntryPlan planEntry(const DigitizerInfo& panel, const std::vector<std::string>& paths, std::size_t chosen,
                    const Configuration& configuration, bool machine, const std::wstring& monitorName,
                    const MatchChoice& match) {
    EntryPlan plan;
    plan.match = match;
    const std::wstring ownKey = rootName(machine) + L"\\" + entryPath(match.match);
    Configuration after = configuration;
    std::vector<ConfigurationEntry>& root = machine ? after.localMachine : after.currentUser;
    // An entry under the key about to be written goes in neither list, since it is replaced and
    // not removed.
    for (const MatchingEntry& entry : entriesMatching(root, panel.deviceName)) {
        if (sameKey(entry.key, ownKey)) {
            continue;
        }
        // Only an entry with a shorter Match than the new one can be kept, and only if it applies
        // to another present panel; one of equal or greater length is removed even when shared.
        const bool shared = entry.match.size() < match.match.size() && takenByAnother(entry.match, paths, chosen);
        (shared ? plan.kept : plan.removed).push_back(entry);
    }
    // Kept entries stay in the copy, so they still take part in the placement below.
    root.erase(std::remove_if(root.begin(), root.end(),
                              [&](const ConfigurationEntry& entry) {
                                  return sameKey(entry.key, ownKey) ||
                                         std::any_of(plan.removed.begin(), plan.removed.end(),
                                                     [&](const MatchingEntry& gone) { return gone.key == entry.key; });
                              }),
               root.end());
    // The new entry as the library will read it; its calibration does not
    // move the panel, and the fit is made without one.
    ConfigurationEntry written;
    written.key = ownKey;
    written.match = stored(os::regSz, scenario::registryStringData(match.match));
    written.monitor = stored(os::regSz, scenario::registryStringData(monitorName));
    if (panel.orientationConfigured) {
        written.orientation =
            stored(os::regDword, scenario::registryDwordData(static_cast<std::uint32_t>(panel.orientation)));
    }
    root.push_back(std::move(written));
    plan.placement = panel;
    placeOnMonitor(plan.placement, after);
    return plan;
}

}  // namespace calibrate
