/*
 * Counts the touches and gestures of the replay window by window and prints the counts as tables.
 * report() adds the effects of one report to counts_, and print() reads them without changing
 * anything. Windows are matched by index throughout, so counts_ and session_.windows() must keep
 * the same length and order.
 */
#include "summary.h"

#include "record_names.h"

#include <cstdio>
#include <string>

namespace replay {

namespace {

std::string row(const char* first, std::uint64_t a) {
    char text[96];
    std::snprintf(text, sizeof text, "  %-26s %8llu\n", first, static_cast<unsigned long long>(a));
    return text;
}

std::string row(const char* first, const std::array<std::uint64_t, 3>& counts) {
    char text[128];
    std::snprintf(text, sizeof text, "  %-26s %8llu %8llu %8llu\n", first, static_cast<unsigned long long>(counts[0]),
                  static_cast<unsigned long long>(counts[1]), static_cast<unsigned long long>(counts[2]));
    return text;
}

}  // namespace

// One entry is made for each window the session has at this moment. The session is held by
// reference, so it must outlive this object, and a window added later would have no entry.
CQXSummary::CQXSummary(const CQXReplaySession& session) : session_(session), counts_(session.windows().size()) {}

void CQXSummary::report(const ReportEffects& effects) {
    for (const WindowTouch& t : effects.touches) {
        auto& touches = counts_[t.window].touches;
        switch (t.touch.state) {
            case TOUCH_DOWN: ++touches[0]; break;
            case TOUCH_MOVE: ++touches[1]; break;
            case TOUCH_UP: ++touches[2]; break;
            default: break;
        }
    }
    for (const WindowGesture& g : effects.gestures) {
        // The map makes a zeroed row at the first event of a code, whatever its phase; print()
        // later lists the codes in ascending order.
        auto& phases = counts_[g.window].gestures[g.event.code];
        switch (g.event.phase) {
            case GESTURE_BEGIN: ++phases[0]; break;
            case GESTURE_UPDATE: ++phases[1]; break;
            case GESTURE_END: ++phases[2]; break;
            default: break;
        }
    }
}

void CQXSummary::print(std::ostream& out, std::size_t reports) const {
    out << "summary of " << reports << (reports == 1 ? " report\n" : " reports\n");
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        const ReplayWindow& window = session_.windows()[i];
        const WindowCounts& c = counts_[i];
        out << "\nwindow " << window.name << " (registered for "
            << (window.touches && window.gestures ? "touches and gestures"
                : window.touches                  ? "touches"
                : window.gestures                 ? "gestures"
                                                  : "nothing")
            << ")\n";
        char header[128];
        std::snprintf(header, sizeof header, "  %-26s %8s\n", "touch state", "count");
        out << header;
        out << row("down", c.touches[0]) << row("move", c.touches[1]) << row("up", c.touches[2]);
        std::snprintf(header, sizeof header, "  %-26s %8s %8s %8s\n", "gesture code", "begin", "update", "end");
        out << header;
        if (c.gestures.empty()) {
            out << "  (none)\n";
        }
        for (const auto& [code, phases] : c.gestures) {
            const char* name = gestureCodeName(code);
            // A code without a name is shown as its number; the temporary string lives until row()
            // has copied its text.
            out << row(*name != '\0' ? name : std::to_string(code).c_str(), phases);
        }
    }
}

}  // namespace replay
