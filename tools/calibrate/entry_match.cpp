#include "entry_match.h"

#include "platform/os.h"
#include "support/qx_string.h"

#include <cwctype>
#include <utility>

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

namespace {

// The entries of `root` that `applies` says yes to, given each one's Match
// text and key name, in the root's order. Entries the library passes over
// (a Match that is not REG_SZ, or empty) are never among them.
template <typename Applies>
std::vector<MatchingEntry> entriesWhere(const std::vector<ConfigurationEntry>& root, Applies applies) {
    std::vector<MatchingEntry> matching;
    for (const ConfigurationEntry& entry : root) {
        if (!entry.match.present || entry.match.type != os::regSz) {
            continue;
        }
        const std::wstring match = registryText(entry.match.data.data(), entry.match.data.size());
        // A key's name holds no '\': the last one ends the path above it.
        std::wstring name = entry.key.substr(entry.key.rfind(L'\\') + 1);
        if (!match.empty() && applies(match, name)) {
            matching.push_back(MatchingEntry{std::move(name), entry.key, match});
        }
    }
    return matching;
}

std::wstring lowered(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    return text;
}

}  // namespace

std::vector<MatchingEntry> entriesMatching(const std::vector<ConfigurationEntry>& root, const std::string& deviceName) {
    const std::wstring path = matchedPath(deviceName);
    return entriesWhere(root,
                        [&](const std::wstring& match, const std::wstring&) { return matchApplies(match, path); });
}

std::vector<MatchingEntry> entriesNamedBy(const std::vector<ConfigurationEntry>& root, const std::wstring& text) {
    const std::wstring wanted = lowered(text);
    return entriesWhere(root, [&](const std::wstring& match, const std::wstring& name) {
        const std::wstring lowerMatch = lowered(match);
        return lowerMatch.find(wanted) != std::wstring::npos || wanted.find(lowerMatch) != std::wstring::npos ||
               lowered(name) == wanted;
    });
}

}  // namespace calibrate
