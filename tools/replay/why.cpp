/*
 * Turns the fates recorded for a report that produced no output into JSON lines, each with a short
 * reason code and a sentence for a reader. whyNothing is the way in: it turns away reports that
 * need no explanation, then walks the fates in order and picks a line builder by the stage each
 * one stopped at. The helpers hold no state and work only from their arguments. Two of them return
 * the sentence and hand the code back through a reference, so they have to run before the line is
 * built. A report that passes the first check gets at least one line, because a fallback fills an
 * empty result.
 */
#include "why.h"

#include "common/printed_text.h"
#include "record_names.h"

#include <string>

namespace replay {

namespace {

using nlohmann::ordered_json;

std::string point(std::int32_t x, std::int32_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// Both flags are tested together first, because either single test would also match a window that
// has both.
std::string registeredFor(const ReplayWindow& window) {
    if (window.touches && window.gestures) return "touches and gestures";
    if (window.touches) return "touches only";
    if (window.gestures) return "gestures only";
    return "nothing";
}

// The window under the point, in words: its name and what it is registered
// for.
std::string underWords(const CQXReplaySession& session, os::WindowHandle under) {
    // The null handle is told apart before the lookup, so that the bare desktop does not read like
    // a window whose handle is missing from the recording.
    if (under == os::nullWindow) {
        return "no window (the desktop)";
    }
    const std::size_t index = session.windowOf(under);
    if (index == noWindow) {
        return "window " + tools::hexId(os::handleValue(under)) + ", which the recording does not name";
    }
    const ReplayWindow& window = session.windows()[index];
    return "window \"" + window.name + "\", registered for " + registeredFor(window);
}

// Null stands for the desktop. A name and a hexadecimal handle are both plain strings, so a
// consumer cannot tell them apart by JSON type.
ordered_json underJson(const CQXReplaySession& session, os::WindowHandle under) {
    if (under == os::nullWindow) {
        return nullptr;
    }
    const std::size_t index = session.windowOf(under);
    return index != noWindow ? ordered_json(session.windows()[index].name)
                             : ordered_json(tools::hexId(os::handleValue(under)));
}

// A line about the whole report, hence without a contact id. The ordered JSON type keeps the
// fields as listed, and the per-contact lines start with the same five in the same order.
ordered_json reportLine(const ReportEffects& effects, const char* reason, const std::string& why) {
    return ordered_json{
        {"kind", "why"},        {"report", effects.report},
        {"tick", effects.tick}, {"device", effects.reportDigitizer},
        {"reason", reason},     {"why", why},
    };
}

// The reason is set to a string literal, so the pointer stays valid after the return. Any value
// other than otherVendor is worded as an unknown device.
std::string undecodedWords(const ReportEffects& effects, const ReportFate& fate, const char*& reason) {
    if (fate.undecoded == UndecodedReport::otherVendor) {
        reason = "vendor";
        return "digitizer \"" + effects.reportDigitizer + "\" is of vendor " + tools::hexId(fate.vendorId) +
               ", whose reports the library does not decode";
    }
    reason = "unknownDevice";
    return "the library's device table holds no touch screen \"" + effects.reportDigitizer +
           "\", even after enumerating the devices again: it is not a touch screen";
}

// A zero and a negative count share the code "count"; only the sentence separates them. notEmpty
// gives two empty strings.
std::string emptyWords(const ReportEffects& effects, EmptyReport empty, const char*& reason) {
    switch (empty) {
        case EmptyReport::noWholeSlot:
            reason = "noWholeSlot";
            return "the report's " + std::to_string(effects.reportSize) +
                   " bytes hold no whole slot of its family's layout";
        case EmptyReport::reportId:
            reason = "reportId";
            return "report id " + std::to_string(effects.reportId) + " yields no contacts";
        case EmptyReport::zeroCount: reason = "count"; return "the count is 0 and no frame has contacts still to come";
        case EmptyReport::negativeCount:
            reason = "count";
            return "the count is negative: the report yields nothing and ends any frame";
        case EmptyReport::everySlotEmpty: reason = "emptySlots"; return "every slot the report holds is empty";
        case EmptyReport::notEmpty: break;
    }
    reason = "";
    return "";
}

// Why one contact reached no window, from what routing and the gesture
// tracks answered for it.
ordered_json contactLine(const CQXReplaySession& session, const ReportEffects& effects, const ReportFate& fate) {
    const TouchPoint& c = fate.contact;
    const std::string at = point(c.x, c.y);
    const std::string under = underWords(session, fate.under);
    // Stays in force for the two branches below that set only the sentence: an up that nobody
    // took, and a point on no registered window.
    const char* reason = "noWindow";
    std::string why;
    // Each axis is tested alone so that the sentence names only the one that exceeds. With full
    // scale 4095, raw x 5000 and raw y 100 it reads "raw x 5000 beyond the full scale 4095"; a
    // value of exactly 4095 is not beyond.
    const bool beyondX = fate.slot.rawX > fate.fullScale;
    const bool beyondY = fate.slot.rawY > fate.fullScale;
    const std::size_t index = fate.under != os::nullWindow ? session.windowOf(fate.under) : noWindow;
    // A raw value beyond the full scale is said only where the transform,
    // which holds every other point to the monitor, left the point off it.
    if (fate.offMonitor) {
        reason = "beyondFullScale";
        why = std::string("raw ") + (beyondX ? "x " + std::to_string(fate.slot.rawX) : "") +
              (beyondX && beyondY ? " and " : "") + (beyondY ? "y " + std::to_string(fate.slot.rawY) : "") +
              " beyond the full scale " + std::to_string(fate.fullScale) + ": the point lands at " + at +
              ", off its digitizer's monitor; under it: " + under;
    } else if (c.state == TOUCH_UP && fate.gestureTracks == 0) {
        // The window under the point is left out of this sentence, since an up is not routed by
        // position; the "under" field still carries it.
        why = "the up at " + at +
              " goes to every window registered for touches, and none took it; no gesture window holds its stroke";
    } else if (fate.gestureTracks != 0) {
        reason = "gesturesOnly";
        why = "the point " + at + " lies on " + under +
              ": the contact joined its stroke, whose events come when it ends or holds 26 samples";
    } else if (index != noWindow && session.windows()[index].touches) {
        // whyNothing comes here only when the report has no touch records, so a touch window under
        // the point must have failed to take this one.
        reason = "notTaken";
        why = "the point " + at + " lies on " + under +
              ", which did not take the record (its queue is full, or memory ran out)";
    } else {
        why = "the point " + at + " lies on no registered window; under it: " + under;
    }
    return ordered_json{
        {"kind", "why"},
        {"report", effects.report},
        {"tick", effects.tick},
        {"device", effects.reportDigitizer},
        {"reason", reason},
        {"contactId", c.contactId},
        {"state", touchStateName(c.state)},
        {"raw", ordered_json::array({fate.slot.rawX, fate.slot.rawY})},
        {"fullScale", fate.fullScale},
        {"screen", ordered_json::array({c.x, c.y})},
        {"under", underJson(session, fate.under)},
        {"why", why},
    };
}

// A lifted slot of a contact that was not down.
ordered_json passedOverLine(const ReportEffects& effects, const ReportFate& fate) {
    // Contact ids are the slot's number plus one: slot number 0 is contact 1.
    const std::int32_t contactId = fate.slot.contactNumber + 1;
    return ordered_json{
        {"kind", "why"},
        {"report", effects.report},
        {"tick", effects.tick},
        {"device", effects.reportDigitizer},
        {"reason", "notDown"},
        {"contactId", contactId},
        {"raw", ordered_json::array({fate.slot.rawX, fate.slot.rawY})},
        {"why", "contact " + std::to_string(contactId) +
                    " is lifted but was not down: the lift of a finger the library did not see come down gives no "
                    "record"},
    };
}

}  // namespace

std::vector<ordered_json> whyNothing(const CQXReplaySession& session, const ReportEffects& effects) {
    std::vector<ordered_json> lines;
    if (effects.kind != recording::RecordedKind::report || !effects.touches.empty() || !effects.gestures.empty()) {
        return lines;
    }
    // Checked before the loop, because a partial list of fates could give a wrong reason. Whatever
    // was copied is ignored.
    if (!effects.fatesComplete) {
        lines.push_back(reportLine(effects, "unknown", "memory ran out while the library's answers were copied"));
        return lines;
    }
    bool contacts = false;
    for (const ReportFate& fate : effects.fates) {
        const char* reason = "";
        switch (fate.stage) {
            case ReportFate::Stage::undecoded: {
                // The sentence needs its own statement: as an argument of reportLine, it could be
                // evaluated after reason had already been read as empty.
                const std::string why = undecodedWords(effects, fate, reason);
                lines.push_back(reportLine(effects, reason, why));
                break;
            }
            case ReportFate::Stage::parsed:
                // Only a parse without slots gets a line here. Otherwise the contacts speak
                // through their own passedOver or delivered fates, and the flag below remembers
                // that there were some.
                if (fate.slots == 0) {
                    const std::string why = emptyWords(effects, fate.empty, reason);
                    lines.push_back(reportLine(effects, reason, why));
                }
                contacts = contacts || fate.slots != 0;
                break;
            case ReportFate::Stage::passedOver: lines.push_back(passedOverLine(effects, fate)); break;
            case ReportFate::Stage::delivered: lines.push_back(contactLine(session, effects, fate)); break;
        }
    }
    // No fate gave a line. If the only fate is a parse with 2 slots, contacts is true and the line
    // says they were dropped; with no fates at all it is false and the line says notReached.
    if (lines.empty()) {
        lines.push_back(
            contacts ? reportLine(effects, "unknown", "its contacts were dropped: memory ran out")
                     : reportLine(effects, "notReached",
                                  "no input of this report reached the library: the system hands it the reports of "
                                  "touch screens plugged in, and none when it registered for no raw input"));
    }
    return lines;
}

}  // namespace replay
