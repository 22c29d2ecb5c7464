/*
 * Explains stored configuration entries in two directions: from one digitizer to the entries that
 * affected it, and from each entry to the panels it applies to. Both start from one flat list of
 * pointers covering the two roots. What the library decided is read from the digitizer's placement
 * reason, while the listing also runs the library's matching rule itself, to tell an entry that
 * does not match from one that matches but lost. Nothing is stored or changed.
 */
#include "common/configuration_text.h"

#include "common/printed_text.h"
#include "devices/configuration_rules.h"
#include "support/qx_string.h"

#include <algorithm>
#include <cstddef>

namespace tools {

namespace {

// The pointers refer to elements of the configuration passed in, so it must outlive the list and
// stay unmodified while the list is used. Entries of the current user precede those of the local
// machine.
std::vector<const ConfigurationEntry*> allEntries(const Configuration& configuration) {
    std::vector<const ConfigurationEntry*> all;
    for (const ConfigurationEntry& entry : configuration.currentUser) all.push_back(&entry);
    for (const ConfigurationEntry& entry : configuration.localMachine) all.push_back(&entry);
    return all;
}

// The Match as a person wrote it: a text in its quotes, anything else as it
// is shown when passed over, "no Match" for none.
std::string matchShown(const ConfigurationEntry& entry) {
    return entry.match.present ? utf8FromWide(shownValue(entry.match)) : "no Match";
}

// The Match text that the library looks for, "" for one it passes over.
std::wstring matchText(const ConfigurationEntry& entry) {
    // A Match that is absent, has unread bytes or is not a plain string counts as empty, which
    // callers treat as matching nothing.
    if (!entry.match.present || entry.match.unreadBytes != 0 || entry.match.type != os::regSz) return L"";
    return registryText(entry.match.data.data(), entry.match.data.size());
}

bool named(const std::vector<std::wstring>& keys, const std::wstring& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The separator goes in only once some text exists: "touch1" and "touch2" with ", " give "touch1,
// touch2", a single part stays as it is, and no parts give "".
std::string join(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : between) + part;
    return text;
}

}  // namespace

std::string configurationWords(const DigitizerInfo& info, const Configuration& configuration) {
    const std::vector<const ConfigurationEntry*> entries = allEntries(configuration);
    if (entries.empty()) return "";
    const PlacementReason& reason = info.placementReason;
    std::vector<std::string> words;
    // The entry that gave the monitor is named by the placement's words.
    for (const std::wstring& key : reason.matchedEntries) {
        // The entry is left out only when the configuration really was the source of the placement
        // and the key is the one that gave the monitor. Any other matched entry is named, since it
        // may have set something else.
        if (info.placementSource != PlacementSource::configuration || key != reason.monitor.key)
            words.push_back("configuration " + utf8FromWide(key) + " applies to this device");
    }
    for (const IgnoredValue& value : reason.ignored) {
        words.push_back("passed over " + utf8FromWide(ignoredValueText(value)));
    }
    // With no matching entry, the Match of every entry is shown so that the reader can compare
    // them with the device. A single entry gives "the entry's Match: ", two or more give "the
    // entries' Match: ".
    if (reason.matchedEntries.empty()) {
        std::vector<std::string> matches;
        for (const ConfigurationEntry* entry : entries) matches.push_back(matchShown(*entry));
        words.push_back("no configuration entry applies to this device; the " +
                        std::string(entries.size() == 1 ? "entry's" : "entries'") + " Match: " + join(matches, ", "));
    }
    return join(words, "; ");
}

void listConfiguration(const Configuration& configuration, const std::vector<PresentPanel>& panels, std::ostream& out) {
    const std::vector<const ConfigurationEntry*> entries = allEntries(configuration);
    out << "Configuration, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE\\" << utf8FromWide(configurationEntriesKey) << ": "
        << entries.size() << (entries.size() == 1 ? " entry" : " entries") << (entries.empty() ? "\n" : ":\n");
    for (const ConfigurationEntry* entry : entries) {
        out << "   " << utf8FromWide(entry->key) << "\n";
        const std::pair<const char*, const StoredValue*> values[] = {{"Match", &entry->match},
                                                                     {"Monitor", &entry->monitor},
                                                                     {"Orientation", &entry->orientation},
                                                                     {"Calibration", &entry->calibration}};
        // Values that are not present are skipped, so an entry shows just what is stored under its
        // key.
        for (const auto& [name, value] : values) {
            if (value->present) out << "      " << name << " = " << utf8FromWide(shownValue(*value)) << "\n";
        }
        const std::wstring match = matchText(*entry);
        // An empty Match must stop here: the entry's values are already printed, and there is no
        // text to test the panels against.
        if (match.empty()) {
            out << "      applies to no touch screen: the library passes its Match over\n";
            continue;
        }
        std::vector<std::string> applied;
        for (const PresentPanel& panel : panels) {
            // The test runs on the path derived from the device name, the same for each entry. A
            // panel that passes it but does not list this key among its matched entries is still
            // shown, with the note that another entry won.
            if (!matchApplies(match, matchedPath(panel.info->deviceName))) continue;
            // Of a root's entries that apply, the longest Match wins.
            applied.push_back(panel.name + (named(panel.info->placementReason.matchedEntries, entry->key)
                                                ? ""
                                                : " (another entry's longer Match wins)"));
        }
        out << "      applies to " << (applied.empty() ? "no touch screen present" : join(applied, ", ")) << "\n";
    }
}

}  // namespace tools
