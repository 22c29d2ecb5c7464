/*
 * Turns a command line into one of four actions: listing touch screens, previewing the targets,
 * removing configuration, or calibrating a panel and storing the result. runCommand checks the
 * options, takes one snapshot of panels and configuration with touchScreens, picks a panel with
 * choosePanel and passes both on. calibrateNow settles the Match and the plan, runs a session to
 * its end, prints the fit, and then writes the new entry before removing the older ones. Functions
 * identify panels by their index or address in the snapshot, so its vector must not change while
 * an action runs. The actions return the process's exit code.
 */
#include "command.h"

#include "calibration_session.h"
#include "calibration_store.h"
#include "common/command_line.h"
#include "common/configuration_text.h"
#include "common/monitor_listing.h"
#include "common/placement_reason.h"
#include "common/printed_text.h"
#include "devices/device_state.h"
#include "devices/digitizer_enumeration.h"
#include "devices/monitor_queries.h"
#include "devices/rect_text.h"
#include "entry_match.h"
#include "entry_plan.h"
#include "recording/utf8_conversion.h"
#include "support/qx_string.h"
#include "targets.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace calibrate {

namespace {

const char* const program = "qxtouch-calibrate";

// For a command line that cannot be carried out as given; its exit code is 2. Errors met while
// carrying one out go through failure instead.
int usageError(std::ostream& err, const std::string& what) {
    err << program << ": " << what << "\n"
        << "usage: " << program
        << " [--device PANEL] [--monitor NAME] [--match TEXT] [--points 5|9] [--machine] [--dry-run]\n"
        << "       " << program << " --reset [--device PANEL] [--machine]\n"
        << "       " << program << " --preview [--device PANEL | --monitor NAME] [--points 5|9] [--preview-seconds N]\n"
        << "       " << program << " --list\n";
    return 2;
}

int failure(std::ostream& err, const std::string& what) { return tools::failure(err, program, what); }

struct Options {
    bool list = false;
    bool preview = false;
    bool reset = false;
    bool machine = false;
    bool dryRun = false;
    std::string device;
    std::string monitor;
    // Optional, so that an empty --match can be told from none: the first is refused by matchOf,
    // the second lets chooseMatch decide.
    std::optional<std::string> match;
    int points = 5;
    // 0 turns the timer off and leaves the screens to the keys.
    std::uint32_t previewSeconds = 3;
};

struct Panel {
    os::DeviceHandle device{};
    DigitizerInfo info;
};

std::wstring lowered(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    return text;
}

std::wstring wideOf(const std::string& ansi) { return toWide(TQXString<char>(ansi)); }

std::wstring wideOfUtf8(const std::string& text) {
    // Options are UTF-8; the names they are compared with are ASCII in
    // practice, and a byte beyond it simply matches nothing.
    return std::wstring(text.begin(), text.end());
}

std::string keyText(bool machine, const std::wstring& match) {
    return tools::utf8FromWide(rootName(machine) + L"\\" + entryPath(match));
}

// The touch screens read at the start of a command. The position of a panel in the vector serves
// as its identity in the functions below.
struct TouchScreens {
    std::vector<Panel> panels;
    // The configuration they were placed with.
    Configuration configuration;

    // In the order of panels, so an index that panelsMatched returns for these paths is also an
    // index of panels.
    std::vector<std::string> paths() const {
        std::vector<std::string> all;
        for (const Panel& p : panels) all.push_back(p.info.deviceName);
        return all;
    }
    // Works by address: the panel must be an element of this object's vector, not a copy of one.
    std::size_t indexOf(const Panel& panel) const { return static_cast<std::size_t>(&panel - panels.data()); }
};

TouchScreens touchScreens() {
    DeviceState devices;
    TouchScreens found;
    // A failed read throws, which runCommand reports as an error; a table that was read but holds
    // no usable panel gives an empty list instead.
    if (!readDeviceTable(devices)) {
        throw std::runtime_error("cannot read the raw-input device list");
    }
    for (const auto& [device, info] : devices.deviceTable) {
        // A panel of another vendor is not the library's: its reports are
        // not decoded, so it cannot be calibrated.
        if (info.family != FamilyNone) found.panels.push_back(Panel{device, info});
    }
    found.configuration = devices.configuration.inForce();
    return found;
}

bool visitPrimary(os::MonitorHandle monitor, const os::Rect*, os::LParam data) {
    os::MonitorInfoEx info{};
    info.size = sizeof(info);
    // Returning true continues the enumeration, so a monitor whose details cannot be read is
    // passed over like one that is not the primary.
    if (!os::getMonitorInfoW(monitor, &info) || (info.flags & os::monitorInfoPrimary) == 0) return true;
    *reinterpret_cast<os::MonitorHandle*>(data) = monitor;
    return false;
}

os::MonitorHandle primaryMonitor() {
    // Stays null when the enumeration finds no primary, and placeOnNamedMonitor then returns
    // false.
    os::MonitorHandle primary = os::nullMonitor;
    os::enumDisplayMonitors(&visitPrimary, reinterpret_cast<os::LParam>(&primary));
    return primary;
}

// The monitor named (or the primary, for an empty name) as the library
// places a panel on it, the name compared as the library compares the
// configuration's. False for a name no monitor has.
bool placeOnNamedMonitor(const std::wstring& name, DigitizerInfo& info) {
    const os::MonitorHandle monitor = name.empty() ? primaryMonitor() : monitorNamed(TQXString<wchar_t>(name));
    return monitor != os::nullMonitor && fillMonitorFields(monitor, info);
}

void listPanels(const TouchScreens& found, std::ostream& out) {
    const std::vector<Panel>& panels = found.panels;
    out << "Found " << panels.size() << " touch screens.\n";
    std::size_t number = 0;
    for (const Panel& p : panels) {
        // Numbered from 1, which are the numbers choosePanel accepts as an answer.
        out << ++number << ". " << tools::hexId(os::handleValue(p.device)) << ": vendor "
            << tools::hexId(p.info.vendorId) << " product " << tools::hexId(p.info.productId) << "\n";
        out << "   path: " << tools::utf8FromAnsi(p.info.deviceName) << "\n";
        out << "   monitor: "
            << (p.info.monitorName.empty() ? std::string("none")
                                           : tools::utf8FromAnsi(p.info.monitorName) + rectText(p.info.monitorRect))
            << "\n";
        out << "   why: " << tools::placementReason(p.info, found.configuration) << "\n";
    }
}

// --list: the touch screens, and what places them: the monitors and the
// configuration's entries.
void listAll(const TouchScreens& found, std::ostream& out) {
    listPanels(found, out);
    tools::listMonitors(tools::readMonitors(), out);
    // The entries point at the info inside found.panels, so they are good only while that vector
    // stays as it is.
    std::vector<tools::PresentPanel> present;
    for (const Panel& p : found.panels)
        present.push_back(tools::PresentPanel{tools::hexId(os::handleValue(p.device)), &p.info});
    tools::listConfiguration(found.configuration, present, out);
}

// --device: a case-insensitive part of the device path, or the device's
// handle as --list shows it.
const Panel* choosePanel(const TouchScreens& found, const Options& options, std::istream* in, std::ostream& out) {
    // Null means no choice was made: nothing fits --device, there is no input to ask on, or the
    // answer was no valid number. With --device given it does not ask.
    const std::vector<Panel>& panels = found.panels;
    if (!options.device.empty()) {
        const std::wstring wanted = lowered(wideOfUtf8(options.device));
        for (const Panel& p : panels) {
            // Handles are compared over all panels before any path is searched, so the digits of a
            // handle cannot pick an earlier panel that merely has them in its path. Both the
            // hexadecimal form and the decimal one are taken.
            if (tools::hexId(os::handleValue(p.device)) == options.device ||
                std::to_string(os::handleValue(p.device)) == options.device) {
                return &p;
            }
        }
        for (const Panel& p : panels) {
            // When several paths contain the text, the first panel in the list is taken.
            if (lowered(wideOf(p.info.deviceName)).find(wanted) != std::wstring::npos) return &p;
        }
        return nullptr;
    }
    // A single panel is taken without asking.
    if (panels.size() == 1) return &panels.front();
    if (in == nullptr) return nullptr;
    listPanels(found, out);
    out << "Which touch screen [1-" << panels.size() << "]? " << std::flush;
    std::string answer;
    if (!std::getline(*in, answer)) return nullptr;
    try {
        // "2" picks panels[1]. "0" or a number past the list fails the range test, and text that
        // is no number throws, is caught, and ends as no choice.
        const std::size_t chosen = std::stoul(answer);
        if (chosen >= 1 && chosen <= panels.size()) return &panels[chosen - 1];
    } catch (const std::exception&) {
    }
    return nullptr;
}

// Two decimals for the report: 12.346 prints as 12.35. The stored matrix does not go through here
// and keeps its nine digits.
std::string pixels(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Serves both the dry run and the real write, so what --dry-run shows has the form of what would
// be stored.
void printEntry(bool machine, const CalibrationEntry& entry, std::ostream& out) {
    out << "   " << keyText(machine, entry.match) << "\n"
        << "      Match        REG_SZ     " << tools::utf8FromWide(entry.match) << "\n"
        << "      Monitor      REG_SZ     " << tools::utf8FromWide(entry.monitorName) << "\n"
        << "      Orientation  REG_DWORD  " << entry.orientation << "\n"
        << "      Calibration  REG_SZ     " << matrixText(entry.matrix) << "\n";
}

// The paths of the present panels besides `chosen` that `match` applies
// to, separated by commas; "" for none.
std::string othersMatched(const std::wstring& match, const TouchScreens& found, std::size_t chosen) {
    std::string text;
    for (const std::size_t i : panelsMatched(match, found.paths())) {
        // A `chosen` equal to panels.size() matches no index, so nothing is left out; resetAbsent
        // uses this when no present panel is the chosen one.
        if (i == chosen) continue;
        text += (text.empty() ? "" : ", ") + tools::utf8FromAnsi(found.panels[i].info.deviceName);
    }
    return text;
}

std::string matchText(const MatchingEntry& entry) {
    return tools::utf8FromWide(entry.key) + " (Match \"" + tools::utf8FromWide(entry.match) + "\")";
}

// What writing the entry takes away or leaves beside it, and which panels
// it then applies to: `written` false for a dry run.
void printAround(const EntryPlan& plan, const TouchScreens& found, std::size_t chosen, bool written,
                 std::ostream& out) {
    for (const MatchingEntry& entry : plan.removed) {
        // Worked out from the snapshot taken before any change, so the text still holds after the
        // entry itself has gone.
        const std::string others = othersMatched(entry.match, found, chosen);
        out << (written ? "Removed " : "Would remove ") << matchText(entry) << ": it applies to this touch screen"
            << (others.empty() ? "" : " and to " + others) << ".\n";
    }
    for (const MatchingEntry& entry : plan.kept) {
        out << (written ? "Kept " : "Would keep ") << matchText(entry) << ": it applies to "
            << othersMatched(entry.match, found, chosen) << " too; for this touch screen the new, longer Match wins.\n";
    }
    const std::vector<std::string> paths = found.paths();
    // Counts the chosen panel as well, unlike othersMatched, so the list shows the full reach of
    // the new Match.
    const std::vector<std::size_t> matched = panelsMatched(plan.match.match, paths);
    out << "The Match applies to " << matched.size() << (matched.size() == 1 ? " touch screen" : " touch screens")
        << " present:\n";
    for (const std::size_t i : matched) out << "   " << tools::utf8FromAnsi(paths[i]) << "\n";
}

// `what` must fit between "cannot" and the words for the configuration, as "write" or "remove an
// older entry of" do.
int refusedWrite(std::int32_t error, bool machine, std::ostream& err, const char* what) {
    // Elevation is suggested only for the machine's root; the same error under the current user is
    // printed as a number, since running elevated is not the plain answer there.
    if (machine && error == static_cast<std::int32_t>(os::errorAccessDenied)) {
        return failure(err, std::string("cannot ") + what +
                                " the machine's configuration: access denied; run it from an elevated prompt "
                                "(Run as administrator), or leave out --machine for the current user's");
    }
    return failure(err, std::string("cannot ") + what + " the configuration (error " + std::to_string(error) + ")");
}

std::string rootKeyText(bool machine) {
    return tools::utf8FromWide(rootName(machine)) + "\\" + tools::utf8FromWide(configurationEntriesKey);
}

// Removes each of `entries`, saying which present panels besides `chosen`
// (an index of found.panels, or none) it applied to.
int removeEntries(const std::vector<MatchingEntry>& entries, const TouchScreens& found, std::size_t chosen,
                  const Options& options, std::ostream& out, std::ostream& err) {
    for (const MatchingEntry& entry : entries) {
        // Removal goes by the name of the key under the entries' key, while messages show the full
        // key and the Match.
        const std::int32_t result = removeEntry(options.machine, entry.name);
        // One that went since it was read is gone all the same.
        if (result == static_cast<std::int32_t>(os::errorFileNotFound)) continue;
        // Stops at the first real error. Entries removed before it stay removed, and each of them
        // has already been printed.
        if (result != static_cast<std::int32_t>(os::errorSuccess))
            return refusedWrite(result, options.machine, err, "remove");
        const std::string others = othersMatched(entry.match, found, chosen);
        out << "Removed " << matchText(entry) << (others.empty() ? "" : "; it applied to " + others + " too") << ".\n";
    }
    // An empty list also ends here, so having nothing to remove counts as success.
    return 0;
}

// Every entry of the root that applies to the panel, found by its Match:
// after it, none of that root's configuration reaches the panel.
int reset(const Panel& panel, const TouchScreens& found, const Options& options, std::ostream& out, std::ostream& err) {
    // Looks in one root only: without --machine the current user's entries go and the machine's
    // stay, and the reverse with it.
    const std::vector<MatchingEntry> entries = entriesMatching(
        options.machine ? found.configuration.localMachine : found.configuration.currentUser, panel.info.deviceName);
    if (entries.empty()) {
        out << "No configuration to remove: no entry of " << rootKeyText(options.machine) << " applies to "
            << tools::utf8FromAnsi(panel.info.deviceName) << ".\n";
        return 0;
    }
    return removeEntries(entries, found, found.indexOf(panel), options, out, err);
}

// --reset of a panel that is not connected: the entries of the root that
// --device names by their Match or their key. One that applies to a panel
// present is that panel's configuration too, and stays.
int resetAbsent(const TouchScreens& found, const Options& options, std::ostream& out, std::ostream& err) {
    // The text is looked up in the configuration rather than among the panels, since the panel it
    // means is not there to be matched.
    const std::vector<MatchingEntry> named =
        entriesNamedBy(options.machine ? found.configuration.localMachine : found.configuration.currentUser,
                       wideOfUtf8(options.device));
    std::vector<MatchingEntry> entries;
    // Points into `named`, which must therefore stay unchanged until the kept entries have been
    // printed.
    std::vector<std::pair<const MatchingEntry*, std::string>> kept;
    for (const MatchingEntry& entry : named) {
        // Passes an index past the last panel, so any present panel that the entry applies to is
        // reported and keeps the entry from removal.
        const std::string present = othersMatched(entry.match, found, found.panels.size());
        if (present.empty()) {
            entries.push_back(entry);
        } else {
            kept.emplace_back(&entry, present);
        }
    }
    // Printed before the removal, so the heading stands above the lines removeEntries prints, and
    // above its error if one is refused.
    out << "No touch screen " << options.device << " is connected: "
        << (entries.empty()
                ? "no entry of " + rootKeyText(options.machine) + " to remove names it in its Match or its name.\n"
                : "removing the entries of " + rootKeyText(options.machine) +
                      " that name it in their Match or their name.\n");
    for (const auto& [entry, present] : kept) {
        out << "Kept " << matchText(*entry) << ": it applies to " << present
            << ", which is connected; --device names that touch screen to remove it.\n";
    }
    return removeEntries(entries, found, found.panels.size(), options, out, err);
}

// "no monitor \\.\DISPLAY3; the monitors are \\.\DISPLAY1, \\.\DISPLAY2".
std::string noMonitor(const std::string& named) {
    // Reads the monitors when the message is made, to offer the names that can be given instead.
    const std::vector<recording::RecordedMonitor> monitors = tools::readMonitors();
    return "no monitor " + named +
           (monitors.empty()
                ? "; there is no monitor"
                : (monitors.size() == 1 ? "; the monitor is " : "; the monitors are ") + tools::monitorNames(monitors));
}

// The monitor of --monitor, or of the panel --device names (as the library
// places it now), or of the first panel, or the primary: the screens are
// where a calibration of the same choice would show them.
int preview(const Options& options, const TouchScreens& found, std::ostream& out, std::ostream& err) {
    const std::vector<Panel>& panels = found.panels;
    DigitizerInfo placement;
    // Stays empty when neither an option nor the first panel gives a monitor; placeOnNamedMonitor
    // takes that as the primary.
    std::wstring name;
    // The name as the messages print it, kept beside the wide form used for the lookup.
    std::string named = options.monitor;
    if (!options.monitor.empty()) {
        name = wideOfUtf8(options.monitor);
    } else if (!options.device.empty()) {
        // No input is passed, so this cannot stop to ask; an unknown --device is an error here.
        const Panel* chosen = panels.empty() ? nullptr : choosePanel(found, options, nullptr, out);
        if (chosen == nullptr) return failure(err, "no touch screen " + options.device + "; --list shows them");
        if (chosen->info.monitorName.empty()) {
            return failure(err, "the touch screen is on no monitor; --monitor names one");
        }
        name = wideOf(chosen->info.monitorName);
        named = tools::utf8FromAnsi(chosen->info.monitorName);
    } else if (!panels.empty() && !panels.front().info.monitorName.empty()) {
        name = wideOf(panels.front().info.monitorName);
        named = tools::utf8FromAnsi(panels.front().info.monitorName);
    }
    if (!placeOnNamedMonitor(name, placement)) {
        // An empty name means that not even a primary monitor was found, so there is no name to
        // quote.
        return failure(err, name.empty() ? "no monitor found" : noMonitor(named));
    }
    CQXCalibrationSession session(placement, options.points);
    // Written on the session's thread while this one only waits for it.
    session.onShown([&out](const CalibrationScene& scene) {
        // Number 0 marks the confirming target, which has no place in the count.
        if (scene.number != 0) {
            out << "target " << scene.number << " of " << scene.count;
        } else {
            out << "confirming target";
        }
        out << " at " << scene.target.x << "," << scene.target.y << "\n" << std::flush;
    });
    // Written before the thread starts, so that it precedes the target lines and the two threads
    // do not write at the same time.
    out << "Preview on " << tools::utf8FromAnsi(placement.monitorName) << rectText(placement.monitorRect)
        << ": a key shows the next target, Escape ends"
        << (options.previewSeconds != 0 ? ", or every " + std::to_string(options.previewSeconds) + " s" : "") << ".\n"
        << std::flush;
    if (!session.start()) return failure(err, "cannot start the calibration's thread");
    for (;;) {
        // A wait that runs out advances the preview, so with 3 a screen changes after 3000 ms. A
        // key also advances it but does not restart the wait, so the screen after a key may last
        // less. With 0 the wait lasts until the session ends.
        if (session.waitForEnd(options.previewSeconds != 0 ? options.previewSeconds * 1000u : os::infinite)) break;
        session.nextScreen();
    }
    // Read once the thread has ended; failure_ has no lock of its own.
    if (!session.failure().empty()) return failure(err, session.failure());
    // With 5 targets a preview seen to its end shows 6 screens, the confirming one included;
    // Escape gives fewer.
    const std::size_t shown = session.screensShown();
    out << shown << (shown == 1 ? " screen" : " screens") << " shown.\n";
    return 0;
}

// --match as given, or the device's text (its whole path where another
// present panel shares that text); "" with the refusal in `refused`.
MatchChoice matchOf(const Panel& chosen, const TouchScreens& found, const Options& options, std::string& refused) {
    // The caller must look at `refused` before using the result, because a refused Match is
    // returned as well.
    MatchChoice choice;
    if (!options.match) return chooseMatch(found.paths(), found.indexOf(chosen));
    // This text goes into the registry, so it is properly converted from UTF-8; wideOfUtf8 would
    // turn a letter beyond ASCII into several characters.
    choice.match = recording::wideFromUtf8(*options.match);
    if (choice.match.empty()) {
        // Tested before matchApplies so that the message names the real reason.
        refused = "--match is empty: the library applies an empty Match to no touch screen";
    } else if (!matchApplies(choice.match, matchedPath(chosen.info.deviceName))) {
        refused = "--match " + *options.match + " is not part of the touch screen's path " +
                  tools::utf8FromAnsi(chosen.info.deviceName) + ": the library would not apply it to this touch screen";
    }
    return choice;
}

// Carries a calibration from the choice of monitor to the stored entry. Everything up to
// writeEntry leaves the registry untouched, so a refusal, a cancel or a failed session returns
// with the configuration as it was.
int calibrateNow(const Panel& chosen, const TouchScreens& found, const Options& options, std::ostream& out,
                 std::ostream& err) {
    // The monitor the panel is on now, unless --monitor names another. A panel on no monitor needs
    // the option, since there would be nowhere to show the targets.
    std::wstring monitorName = wideOf(chosen.info.monitorName);
    if (!options.monitor.empty()) {
        DigitizerInfo named;
        if (!placeOnNamedMonitor(wideOfUtf8(options.monitor), named)) {
            return failure(err, noMonitor(options.monitor));
        }
        // Takes the name from the monitor's own fields rather than as typed, because the
        // comparison with the planned placement is exact and the name is also stored.
        monitorName = wideOf(named.monitorName);
    } else if (monitorName.empty()) {
        return failure(err, "the touch screen is on no monitor; --monitor names one");
    }
    std::string refused;
    const MatchChoice match = matchOf(chosen, found, options, refused);
    if (!refused.empty()) return failure(err, refused + "; nothing written");
    const std::size_t index = found.indexOf(chosen);
    // The fit is made where the library will put the touches once the entry
    // is in force: its monitor, and the orientation that the configuration
    // gives in place of the mode's.
    const EntryPlan plan =
        planEntry(chosen.info, found.paths(), index, found.configuration, options.machine, monitorName, match);
    const DigitizerInfo& placement = plan.placement;
    // Checks the plan before anyone touches a target: a fit made on one monitor would be of no use
    // if the entry placed the panel on another.
    if (wideOf(placement.monitorName) != monitorName) {
        return failure(err, "the library would put the touch screen on " +
                                (placement.monitorName.empty() ? std::string("no monitor")
                                                               : tools::utf8FromAnsi(placement.monitorName)) +
                                ", not on " + tools::utf8FromWide(monitorName) + ": " +
                                tools::placementReason(placement) + "; nothing written");
    }
    if (!match.sharedWith.empty()) {
        out << "The device's own text, " << tools::utf8FromWide(deviceText(chosen.info.deviceName))
            << ", is in the path of another touch screen present, " << tools::utf8FromAnsi(match.sharedWith)
            << ": the Match is this one's whole path, which names its port too; calibrate it again after moving it "
               "to another port, or choose the text with --match.\n";
    }
    out << "Calibrating " << tools::utf8FromAnsi(placement.deviceName) << " on "
        << tools::utf8FromAnsi(placement.monitorName) << rectText(placement.monitorRect) << ", orientation "
        << placement.orientation << (placement.orientationConfigured ? " from the configuration" : "")
        << ": touch each target; Escape cancels.\n"
        << std::flush;
    // Uses the planned placement, not the present one in chosen.info, so the targets and the raw
    // decoding agree with the entry about to be written.
    CQXCalibrationSession session(chosen.device, placement, options.points);
    if (!session.start()) return failure(err, "cannot start the calibration's thread");
    session.waitForEnd(os::infinite);
    if (!session.failure().empty()) return failure(err, session.failure());
    // A copy taken after the thread has ended, so the results below can be read without the
    // session's lock.
    const CQXCalibrationSequence sequence = session.sequence();
    switch (sequence.phase()) {
        case SequencePhase::cancelled:
        // A session that was stopped, or whose loop ended early, can leave either of these phases;
        // they count as cancelled because no confirmed fit exists.
        case SequencePhase::targets:
        case SequencePhase::confirming: return failure(err, "cancelled; nothing written");
        case SequencePhase::refused:
            // The refusal is the text that fitCalibration gave, such as taps that lie on one line.
            return failure(err, "cannot calibrate: " + sequence.fit().refusal + "; nothing written");
        case SequencePhase::done: break;
    }
    const CalibrationFit& fit = sequence.fit();
    for (std::size_t i = 0; i < sequence.targets().size(); ++i) {
        const os::Point& t = sequence.targets()[i];
        // residualPixels holds one value per fitted pair, in the order of the pairs, so it is read
        // with the target's index.
        out << "target " << i + 1 << " at " << t.x << "," << t.y << ": residual " << pixels(fit.residualPixels[i])
            << " px\n";
    }
    out << "residual error " << pixels(fit.rmsPixels) << " px root mean square\n";
    const os::Point confirm = confirmationPoint(placement.monitorRect);
    out << "confirming tap: target at " << confirm.x << "," << confirm.y << ", the new calibration puts it at "
        << pixels(sequence.confirmX()) << "," << pixels(sequence.confirmY()) << " ("
        << pixels(std::hypot(sequence.confirmX() - (confirm.x + 0.5), sequence.confirmY() - (confirm.y + 0.5)))
        << " px away)\n";
    CalibrationEntry entry;
    entry.match = match.match;
    entry.monitorName = monitorName;
    // The orientation of the planned placement, under which the matrix was fitted; the two must be
    // stored together.
    entry.orientation = static_cast<std::uint32_t>(placement.orientation);
    entry.matrix = fit.matrix;
    // The session has run in full by now, so a dry run shows real residuals and a real matrix;
    // only the registry steps are left out.
    if (options.dryRun) {
        out << "--dry-run: nothing written; the configuration would be:\n";
        printEntry(options.machine, entry, out);
        printAround(plan, found, index, false, out);
        return 0;
    }
    // Written before anything is removed: a write refused leaves the
    // configuration as it was.
    std::int32_t result = writeEntry(options.machine, entry);
    if (result != static_cast<std::int32_t>(os::errorSuccess))
        return refusedWrite(result, options.machine, err, "write");
    out << "Wrote:\n";
    printEntry(options.machine, entry, out);
    // The new entry is already in place here. If a removal is refused, the command ends in failure
    // with the new entry kept and the remaining older ones still there.
    for (const MatchingEntry& gone : plan.removed) {
        result = removeEntry(options.machine, gone.name);
        if (result != static_cast<std::int32_t>(os::errorSuccess) &&
            result != static_cast<std::int32_t>(os::errorFileNotFound))
            return refusedWrite(result, options.machine, err, "remove an older entry of");
    }
    // Reached only when every removal succeeded or found its entry gone, so the wording "Removed"
    // holds.
    printAround(plan, found, index, true, out);
    out << "A running library takes it within a second.\n";
    return 0;
}

}  // namespace

// `in` may be null, which means there is no console to ask on. Then several panels without
// --device are an error and not a question.
int runCommand(int argc, const char* const* argv, std::istream* in, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Calibrates a touch screen over its monitor: taps at targets, a least-squares fit, and the "
        "library's configuration of the panel written to the registry.",
        program};
    // On Windows the parser would otherwise take words that begin with a slash as options.
    app.allow_windows_style_options(false);
    Options options;
    app.add_flag("--list", options.list, "print the touch screens, the monitor the library puts each on and why");
    app.add_option("--device", options.device, "the panel: a part of its device path, or its handle as --list shows")
        ->type_name("PANEL");
    app.add_option("--monitor", options.monitor, "the monitor the panel covers, as \\\\.\\DISPLAY2")->type_name("NAME");
    app.add_option("--match", options.match,
                   "the Match written: a part of the panel's path (default: the part that names the device, not "
                   "its port)")
        ->type_name("TEXT");
    app.add_option("--points", options.points, "5 targets (corners and centre) or 9 (a grid)")
        ->check(CLI::IsMember({5, 9}));
    app.add_flag("--machine", options.machine, "the machine's configuration (HKEY_LOCAL_MACHINE), not the user's");
    app.add_flag("--reset", options.reset, "remove the panel's configuration");
    app.add_flag("--dry-run", options.dryRun, "show the calibration without writing it");
    app.add_flag("--preview", options.preview, "show the target screens without a panel");
    app.add_option("--preview-seconds", options.previewSeconds, "preview: the next target after N s (0: at a key)")
        ->type_name("N")
        ->check(CLI::Range(0u, 3600u));
    const std::optional<int> parsed = tools::parseCommandLine(
        app, argc, argv, out, [&err](const std::string& what) { return usageError(err, what); });
    // A value means the command line was dealt with during parsing and carries the exit code;
    // without one the command goes on.
    if (parsed) return *parsed;
    // Counts the modes asked for: --list with --reset makes 2 and is refused, while 0 means a
    // calibration.
    const int modes = int(options.list) + int(options.preview) + int(options.reset);
    if (modes > 1) return usageError(err, "one of --list, --preview and --reset");
    // Refused rather than ignored, because someone who adds --dry-run expects nothing to change
    // and a reset does remove entries.
    if (options.reset && options.dryRun) return usageError(err, "--reset removes; --dry-run writes nothing to show");
    // The other modes write no Match, so the option would have no effect there.
    if (options.match && modes != 0) return usageError(err, "--match chooses what a calibration writes");
    try {
        const TouchScreens found = touchScreens();
        const std::vector<Panel>& panels = found.panels;
        // Comes before the test for an empty list, so the monitors and the configuration can be
        // listed with no panel connected; the same goes for the preview.
        if (options.list) {
            listAll(found, out);
            return 0;
        }
        if (options.preview) return preview(options, found, out, err);
        // Tried without input, so it asks nothing. If --device fits a present panel, control falls
        // through to the ordinary choice below and on to reset.
        if (options.reset && !options.device.empty() &&
            (panels.empty() || choosePanel(found, options, nullptr, out) == nullptr))
            return resetAbsent(found, options, out, err);
        // A reset with --device has already been dealt with when no panel is present, so this
        // stops a calibration, or a reset that names nothing.
        if (panels.empty()) return failure(err, "no touch screen found");
        if (panels.size() > 1 && options.device.empty() && in == nullptr) {
            // Nobody to ask, and the first of several may be the wrong one.
            listPanels(found, out);
            // Given as a usage error after the list, so the caller sees the paths and handles that
            // --device accepts.
            return usageError(err, "several touch screens and no console to ask which: --device names one");
        }
        const Panel* chosen = choosePanel(found, options, in, out);
        if (chosen == nullptr) {
            return failure(err, options.device.empty() ? "no touch screen chosen"
                                                       : "no touch screen " + options.device + "; --list shows them");
        }
        // Follows the same choice of panel as a calibration, so a reset without --device also asks
        // when there are several.
        if (options.reset) return reset(*chosen, found, options, out, err);
        return calibrateNow(*chosen, found, options, out, err);
    } catch (const std::exception& error) {
        // Catches what the actions throw, including the unreadable device list, so that it ends as
        // a message and an exit code.
        return failure(err, error.what());
    }
}

}  // namespace calibrate
