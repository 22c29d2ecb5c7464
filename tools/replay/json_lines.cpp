#include "json_lines.h"

#include "common/printed_text.h"
#include "explanation.h"
#include "record_names.h"
#include "why.h"

#include <nlohmann/json.hpp>

namespace replay {

namespace {

using nlohmann::ordered_json;

const char* familyName(DigitizerFamily family) {
    switch (family) {
        case FamilyNone: return "none";
        case Family0596: return "0596";
        case Family0EEF: return "0EEF";
    }
    return "none";
}

// Text that is not UTF-8 (a window name from a careless recording) is
// printed with replacement characters rather than refused.
void writeLine(std::ostream& out, const ordered_json& line) {
    out << line.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

std::string windowName(const CQXReplaySession& session, std::size_t window, os::WindowHandle handle) {
    return window != noWindow ? session.windows()[window].name : tools::hexId(os::handleValue(handle));
}

}  // namespace

CQXJsonLines::CQXJsonLines(std::ostream& out, LineKinds kinds, bool explain, bool why)
    : out_(out), kinds_(kinds), explain_(explain), why_(why) {}

namespace {

ordered_json digitizerJson(const PlacedDigitizer& placed) {
    const DigitizerInfo& info = placed.info;
    return ordered_json{
        {"id", placed.id},
        {"vendor", tools::hexId(info.vendorId)},
        {"product", tools::hexId(info.productId)},
        {"family", familyName(info.family)},
        {"monitor", tools::utf8FromAnsi(info.monitorName)},
        {"monitorRect", ordered_json::array({info.monitorRect.left, info.monitorRect.top, info.monitorRect.right,
                                             info.monitorRect.bottom})},
        {"orientation", info.orientation},
        {"primary", info.isPrimary},
        {"reason", placed.reason},
    };
}

}  // namespace

void CQXJsonLines::devices(const CQXReplaySession& session) {
    ordered_json digitizers = ordered_json::array();
    for (const PlacedDigitizer& placed : session.digitizers()) {
        digitizers.push_back(digitizerJson(placed));
    }
    writeLine(out_, ordered_json{{"kind", "devices"}, {"digitizers", std::move(digitizers)}});
}

void CQXJsonLines::report(const CQXReplaySession& session, const ReportEffects& effects) {
    if (effects.kind == recording::RecordedKind::arrival) {
        writeLine(out_, ordered_json{
                            {"kind", "arrival"},
                            {"report", effects.report},
                            {"tick", effects.tick},
                            {"id", effects.digitizer},
                            {"digitizer", effects.entered ? digitizerJson(*effects.entered) : ordered_json()},
                        });
    } else if (effects.kind == recording::RecordedKind::removal) {
        writeLine(out_, ordered_json{
                            {"kind", "removal"},
                            {"report", effects.report},
                            {"tick", effects.tick},
                            {"id", effects.digitizer},
                        });
    }
    if (kinds_.touches) {
        for (const WindowTouch& t : effects.touches) {
            writeLine(out_, ordered_json{
                                {"kind", "touch"},
                                {"report", effects.report},
                                {"tick", effects.tick},
                                {"window", session.windows()[t.window].name},
                                {"device", session.digitizerId(t.touch.device)},
                                {"contactId", t.touch.contactId},
                                {"state", touchStateName(t.touch.state)},
                                {"stateValue", t.touch.state},
                                {"x", t.touch.x},
                                {"y", t.touch.y},
                            });
        }
    }
    if (kinds_.gestures) {
        for (const WindowGesture& g : effects.gestures) {
            ordered_json line{
                {"kind", "gesture"},
                {"report", effects.report},
                {"tick", effects.tick},
                {"window", session.windows()[g.window].name},
                {"contactId", g.event.contactId},
                {"phase", gesturePhaseName(g.event.phase)},
                {"phaseValue", g.event.phase},
                {"code", gestureCodeName(g.event.code)},
                {"codeValue", g.event.code},
                {"speed", static_cast<double>(g.event.speed)},
                {"x", g.event.x},
                {"y", g.event.y},
            };
            if (explain_) {
                line["explain"] = g.slice != noSlice ? explainSlice(effects.slices[g.slice], g.event) : ordered_json();
            }
            writeLine(out_, line);
        }
    }
    if (kinds_.notifications) {
        for (const Notification& n : effects.notifications) {
            writeLine(out_, ordered_json{
                                {"kind", "notify"},
                                {"report", effects.report},
                                {"tick", effects.tick},
                                {"window", windowName(session, n.window, n.handle)},
                                {"message", messageName(n.message)},
                                {"messageValue", n.message},
                            });
        }
    }
    if (why_ && kinds_.why) {
        for (const ordered_json& line : whyNothing(session, effects)) {
            writeLine(out_, line);
        }
    }
}

}  // namespace replay
