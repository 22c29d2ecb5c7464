#include "entry_match.h"

#include "platform/os.h"
#include "support/qx_string.h"

namespace calibrate {

std::wstring deviceText(const std::string& deviceName) {
    const std::wstring path = toWide(TQXString<char>(deviceName));
    // Lower case keeps every character where it was: positions found in the
    // one are positions in the other.
    const std::wstring lowered = matchedPath(deviceName);
    const std::size_t hid = lowered.find(L"hid#");
    if (hid == std::wstring::npos || lowered.size() != path.size()) {
        return path;
    }
    const std::size_t end = lowered.find(L'#', hid + 4);
    return end == std::wstring::npos ? path : path.substr(0, end);
}

MatchChoice chooseMatch(const std::vector<std::string>& paths, std::size_t chosen) {
    MatchChoice choice;
    choice.match = deviceText(paths[chosen]);
    for (const std::size_t other : panelsMatched(choice.match, paths)) {
        if (other != chosen) {
            choice.sharedWith = paths[other];
            choice.match = toWide(TQXString<char>(paths[chosen]));
            break;
        }
    }
    return choice;
}

std::vector<std::size_t> panelsMatched(const std::wstring& match, const std::vector<std::string>& paths) {
    std::vector<std::size_t> matched;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (matchApplies(match, matchedPath(paths[i]))) {
            matched.push_back(i);
        }
    }
    return matched;
}

std::vector<MatchingEntry> entriesMatching(const std::vector<ConfigurationEntry>& root, const std::string& deviceName) {
    const std::wstring path = matchedPath(deviceName);
    std::vector<MatchingEntry> matching;
    for (const ConfigurationEntry& entry : root) {
        if (!entry.match.present || entry.match.type != os::regSz) {
            continue;
        }
        const std::wstring match = registryText(entry.match.data.data(), entry.match.data.size());
        if (matchApplies(match, path)) {
            // A key's name holds no '\': the last one ends the path above it.
            matching.push_back(MatchingEntry{entry.key.substr(entry.key.rfind(L'\\') + 1), entry.key, match});
        }
    }
    return matching;
}

}  // namespace calibrate
