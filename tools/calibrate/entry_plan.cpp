#include "entry_plan.h"

#include "calibration_store.h"

#include <algorithm>
#include <cwctype>

namespace calibrate {

namespace {

// Registry key names are compared without regard to case.
bool sameKey(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<std::wint_t>(x)) == std::towlower(static_cast<std::wint_t>(y));
           });
}

bool takenByAnother(const std::wstring& match, const std::vector<std::string>& paths, std::size_t chosen) {
    const std::vector<std::size_t> matched = panelsMatched(match, paths);
    return std::any_of(matched.begin(), matched.end(), [chosen](std::size_t i) { return i != chosen; });
}

}  // namespace

EntryPlan planEntry(const DigitizerInfo& panel, const std::vector<std::string>& paths, std::size_t chosen,
                    const Configuration& configuration, bool machine, const MatchChoice& match) {
    EntryPlan plan;
    plan.match = match;
    const std::wstring ownKey = rootName(machine) + L"\\" + entryPath(match.match);
    const std::vector<ConfigurationEntry>& root = machine ? configuration.localMachine : configuration.currentUser;
    for (const MatchingEntry& entry : entriesMatching(root, panel.deviceName)) {
        if (sameKey(entry.key, ownKey)) {
            continue;
        }
        const bool shared = entry.match.size() < match.match.size() && takenByAnother(entry.match, paths, chosen);
        (shared ? plan.kept : plan.removed).push_back(entry);
    }
    return plan;
}

}  // namespace calibrate
