#include "json_lines.h"

#include "common/printed_text.h"
#include "explanation.h"
#include "families/family.h"
#include "record_names.h"
#include "why.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace replay {

namespace {

using nlohmann::ordered_json;

const char* familyName(DigitizerFamily family) {
    const DigitizerFamilyTraits* traits = traitsOf(family);
    return traits != nullptr ? traits->name : "none";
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

// The touch, gesture and notify lines, one or more for nearly every report,
// are written field by field into one reused buffer instead of being built
// as JSON objects: the same bytes that ordered_json::dump gives for them
// (keys in insertion order, no spaces), at a fraction of the cost. The rare
// lines (devices, arrivals, removals, explanations, why) are still dumped.
class CQXLineText {
public:
    void begin(const char* kind, std::size_t report, std::uint32_t tick) {
        text_.clear();
        text_ += "{\"kind\":\"";
        text_ += kind;
        text_ += '"';
        number("report", report);
        number("tick", tick);
    }

    template <class Number>
    void number(const char* key, Number value) {
        static_assert(std::is_integral<Number>::value, "integers only; speed() writes the float");
        this->key(key);
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof(digits), value);
        text_.append(digits, static_cast<std::size_t>(end.ptr - digits));
    }

    void text(const char* key, const std::string& value) { text(key, value.data(), value.size()); }
    void text(const char* key, const char* value) { text(key, value, std::char_traits<char>::length(value)); }

    // A number as the JSON library prints a double: its shortest
    // round-tripping digits by its own routine, so that a speed such as
    // 0.10000000149011612 (a float widened) or 2.0 reads exactly as before;
    // null for what is not finite.
    void speed(const char* key, double value) {
        this->key(key);
        if (!std::isfinite(value)) {
            text_ += "null";
            return;
        }
        char digits[64];
        const char* end = nlohmann::detail::to_chars(digits, digits + sizeof(digits), value);
        text_.append(digits, static_cast<std::size_t>(end - digits));
    }

    // A value that is already JSON, appended under `key`.
    void json(const char* key, const ordered_json& value) {
        this->key(key);
        text_ += value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }

    void end(std::ostream& out) {
        text_ += "}\n";
        out.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    }

private:
    void key(const char* key) {
        text_ += ",\"";
        text_ += key;
        text_ += "\":";
    }

    void text(const char* key, const char* value, std::size_t size) {
        this->key(key);
        // Printable ASCII without a quote or a backslash is its own JSON
        // text; anything else (control characters, UTF-8, bytes that are
        // not UTF-8) is escaped or replaced by the JSON library, as before.
        bool plain = true;
        for (std::size_t i = 0; i < size && plain; ++i) {
            const auto c = static_cast<unsigned char>(value[i]);
            plain = c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
        }
        if (plain) {
            text_ += '"';
            text_.append(value, size);
            text_ += '"';
        } else {
            text_ +=
                ordered_json(std::string(value, size)).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        }
    }

    std::string text_;
};

CQXJsonLines::CQXJsonLines(std::ostream& out, LineKinds kinds, bool explain, bool why)
    : out_(out), kinds_(kinds), explain_(explain), why_(why), line_(std::make_unique<CQXLineText>()) {}

CQXJsonLines::~CQXJsonLines() = default;

namespace {

const char* placementSourceName(const DigitizerInfo& info) {
    if (info.family == FamilyNone) return "none";
    switch (info.placementSource) {
        case PlacementSource::familyRule: return "familyRule";
        case PlacementSource::penSettings: return "penSettings";
        case PlacementSource::configuration: return "configuration";
    }
    return "none";
}

ordered_json entryKeys(const PlacementReason& reason) {
    ordered_json keys = ordered_json::array();
    for (const std::wstring& key : reason.matchedEntries) keys.push_back(tools::utf8FromWide(key));
    return keys;
}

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
        {"source", placementSourceName(info)},
        {"entries", entryKeys(info.placementReason)},
        {"calibrated", info.calibrated},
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
            line_->begin("touch", effects.report, effects.tick);
            line_->text("window", session.windows()[t.window].name);
            line_->text("device", session.digitizerId(t.touch.device));
            line_->number("contactId", t.touch.contactId);
            line_->text("state", touchStateName(t.touch.state));
            line_->number("stateValue", t.touch.state);
            line_->number("x", t.touch.x);
            line_->number("y", t.touch.y);
            line_->end(out_);
        }
    }
    if (kinds_.gestures) {
        for (const WindowGesture& g : effects.gestures) {
            line_->begin("gesture", effects.report, effects.tick);
            line_->text("window", session.windows()[g.window].name);
            line_->number("contactId", g.event.contactId);
            line_->text("phase", gesturePhaseName(g.event.phase));
            line_->number("phaseValue", g.event.phase);
            line_->text("code", gestureCodeName(g.event.code));
            line_->number("codeValue", g.event.code);
            line_->speed("speed", static_cast<double>(g.event.speed));
            line_->number("x", g.event.x);
            line_->number("y", g.event.y);
            if (explain_) {
                line_->json("explain",
                            g.slice != noSlice ? explainSlice(effects.slices[g.slice], g.event) : ordered_json());
            }
            line_->end(out_);
        }
    }
    if (kinds_.notifications) {
        for (const Notification& n : effects.notifications) {
            line_->begin("notify", effects.report, effects.tick);
            line_->text("window", windowName(session, n.window, n.handle));
            line_->text("message", messageName(n.message));
            line_->number("messageValue", n.message);
            line_->end(out_);
        }
    }
    if (why_ && kinds_.why) {
        for (const ordered_json& line : whyNothing(session, effects)) {
            writeLine(out_, line);
        }
    }
}

}  // namespace replay
