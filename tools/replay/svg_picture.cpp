#include "svg_picture.h"

#include "common/printed_text.h"
#include "record_names.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace replay {

namespace {

// Distinct on white and on the pale client areas; a contact keeps its colour.
const char* const strokeColours[] = {"#1f77b4", "#9467bd", "#8c564b", "#17becf", "#bcbd22", "#e377c2", "#7f7f7f"};
const char* const beginColour = "#2ca02c";
const char* const updateColour = "#ff7f0e";
const char* const endColour = "#d62728";

std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // XML 1.0 has no place for the other control characters.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string num(double value) {
    std::ostringstream text;
    text.precision(6);
    text << value;
    return text.str();
}

const char* colourOf(std::int32_t contactId) {
    const auto count = static_cast<std::int32_t>(std::size(strokeColours));
    return strokeColours[((contactId % count) + count) % count];
}

const char* phaseColour(std::int32_t phase) {
    switch (phase) {
        case GESTURE_BEGIN: return beginColour;
        case GESTURE_END: return endColour;
        default: return updateColour;
    }
}

// The direction a code names, in screen axes (y grows downward); (0, 0) for
// a stroke in place.
std::pair<int, int> directionOf(std::int32_t code) {
    switch (code) {
        case GESTURE_UP: return {0, -1};
        case GESTURE_DOWN: return {0, 1};
        case GESTURE_RIGHT: return {1, 0};
        case GESTURE_LEFT: return {-1, 0};
        case GESTURE_UP_RIGHT:
        case GESTURE_UP_RIGHT_BELOW: return {1, -1};
        case GESTURE_UP_LEFT:
        case GESTURE_UP_LEFT_BELOW: return {-1, -1};
        case GESTURE_DOWN_RIGHT:
        case GESTURE_DOWN_RIGHT_BELOW: return {1, 1};
        case GESTURE_DOWN_LEFT:
        case GESTURE_DOWN_LEFT_BELOW: return {-1, 1};
        default: return {0, 0};
    }
}

const char* orientationText(std::uint32_t orientation, bool reported) {
    if (!reported) {
        return "orientation not reported (0\u00b0)";
    }
    switch (orientation) {
        case 0: return "orientation 0\u00b0";
        case 1: return "orientation 90\u00b0";
        case 2: return "orientation 180\u00b0";
        case 3: return "orientation 270\u00b0";
        default: return "orientation unknown";
    }
}

void unite(os::Rect& bounds, const os::Rect& rect, bool& any) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    if (!any) {
        bounds = rect;
        any = true;
        return;
    }
    bounds.left = std::min(bounds.left, rect.left);
    bounds.top = std::min(bounds.top, rect.top);
    bounds.right = std::max(bounds.right, rect.right);
    bounds.bottom = std::max(bounds.bottom, rect.bottom);
}

}  // namespace

CQXSvgPicture::CQXSvgPicture(const std::string& path, const recording::RecordedDesktop& desktop,
                             const CQXReplaySession& session)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
    if (!out_) {
        throw std::runtime_error("cannot write " + path);
    }
    marks_ = std::tmpfile();
    if (marks_ == nullptr) {
        throw std::runtime_error("cannot make a temporary file for " + path);
    }

    // Contacts land in windows, clamped to them, and windows lie on monitors
    // or around them: the two together bound everything drawn.
    os::Rect bounds{0, 0, 0, 0};
    bool any = false;
    for (const recording::RecordedMonitor& monitor : desktop.monitors) {
        unite(bounds, monitor.rect, any);
    }
    for (const ReplayWindow& window : session.windows()) {
        unite(bounds, window.windowRect, any);
        unite(bounds, window.clientRect, any);
    }
    if (!any) {
        bounds = os::Rect{0, 0, 1000, 1000};
    }
    const double width = bounds.right - bounds.left;
    const double height = bounds.bottom - bounds.top;
    unit_ = std::max(width, height) / 1000.0;
    const double margin = 30 * unit_;
    const double legendWidth = 400 * unit_;
    const double legendHeight = 450 * unit_;
    const double viewLeft = bounds.left - margin;
    const double viewTop = bounds.top - margin;
    const double viewWidth = width + 3 * margin + legendWidth;
    const double viewHeight = std::max(height, legendHeight) + 2 * margin;
    legend_ = os::Rect{static_cast<std::int32_t>(bounds.right + margin), bounds.top,
                       static_cast<std::int32_t>(bounds.right + margin + legendWidth),
                       static_cast<std::int32_t>(bounds.top + legendHeight)};
    const double pixelWidth = 1400;
    const double font = 14 * unit_;

    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << num(pixelWidth) << "\" height=\""
         << num(pixelWidth * viewHeight / viewWidth) << "\" viewBox=\"" << num(viewLeft) << ' ' << num(viewTop) << ' '
         << num(viewWidth) << ' ' << num(viewHeight) << "\" font-family=\"sans-serif\" font-size=\"" << num(font)
         << "\">\n"
         << "<title>qxtouch-replay: what the library did with the recording</title>\n"
         << "<defs>\n";
    for (const char* colour : {beginColour, updateColour, endColour}) {
        out_ << "<marker id=\"head" << (colour + 1) << "\" viewBox=\"0 0 10 10\" refX=\"8\" refY=\"5\" "
             << "markerWidth=\"5\" markerHeight=\"5\" orient=\"auto\"><polygon points=\"0,0 10,5 0,10\" fill=\""
             << colour << "\"/></marker>\n";
    }
    out_ << "</defs>\n"
         << "<rect x=\"" << num(viewLeft) << "\" y=\"" << num(viewTop) << "\" width=\"" << num(viewWidth)
         << "\" height=\"" << num(viewHeight) << "\" fill=\"white\"/>\n";

    out_ << "<g class=\"monitors\">\n";
    for (const recording::RecordedMonitor& monitor : desktop.monitors) {
        const os::Rect& r = monitor.rect;
        out_ << "<rect x=\"" << r.left << "\" y=\"" << r.top << "\" width=\"" << r.right - r.left << "\" height=\""
             << r.bottom - r.top << "\" fill=\"#f4f4f4\" stroke=\"#333\" stroke-width=\"" << num(3 * unit_) << "\"/>\n";
    }
    out_ << "</g>\n<g class=\"windows\">\n";
    for (const ReplayWindow& window : session.windows()) {
        const os::Rect& w = window.windowRect;
        const os::Rect& c = window.clientRect;
        std::string registered = window.touches && window.gestures ? "touches, gestures"
                                 : window.touches                  ? "touches"
                                 : window.gestures                 ? "gestures"
                                                                   : "not registered";
        out_ << "<rect x=\"" << w.left << "\" y=\"" << w.top << "\" width=\"" << w.right - w.left << "\" height=\""
             << w.bottom - w.top << "\" fill=\"none\" stroke=\"#777\" stroke-width=\"" << num(2 * unit_)
             << "\" stroke-dasharray=\"" << num(8 * unit_) << ' ' << num(5 * unit_) << "\"/>\n"
             << "<rect x=\"" << c.left << "\" y=\"" << c.top << "\" width=\"" << c.right - c.left << "\" height=\""
             << c.bottom - c.top << "\" fill=\"#fff8dc\" fill-opacity=\"0.6\" stroke=\"#c9a227\" stroke-width=\""
             << num(unit_) << "\"/>\n"
             << "<text x=\"" << num(w.left + 4 * unit_) << "\" y=\""
             << num(window.child ? c.top + 18 * unit_ : w.top - 6 * unit_) << "\" fill=\"#7a5c00\">"
             << escaped(window.name) << " (" << registered << ")</text>\n";
        clientOrigins_.push_back(Point{c.left, c.top});
    }
    // Monitor names go above the windows' shading, which would pale them.
    out_ << "</g>\n<g class=\"monitor-names\">\n";
    for (const recording::RecordedMonitor& monitor : desktop.monitors) {
        const os::Rect& r = monitor.rect;
        const std::string name = tools::utf8FromWide(monitor.device);
        std::string placed;
        for (const PlacedDigitizer& digitizer : session.digitizers()) {
            if (!digitizer.info.monitorName.empty() && tools::utf8FromAnsi(digitizer.info.monitorName) == name) {
                placed += (placed.empty() ? "digitizers here: " : ", ") + digitizer.id;
            }
        }
        out_ << "<text x=\"" << num(r.left + 10 * unit_) << "\" y=\"" << num(r.bottom - 40 * unit_) << "\" font-size=\""
             << num(18 * unit_) << "\" fill=\"#333\">" << escaped(name) << (monitor.primary ? " (primary)" : "")
             << "</text>\n"
             << "<text x=\"" << num(r.left + 10 * unit_) << "\" y=\"" << num(r.bottom - 15 * unit_)
             << "\" fill=\"#555\">" << r.right - r.left << " \u00d7 " << r.bottom - r.top << " at " << r.left << ", "
             << r.top << ", " << orientationText(monitor.orientation, monitor.reportsOrientation)
             << (placed.empty() ? "" : "; ") << escaped(placed) << "</text>\n";
    }
    out_ << "</g>\n<g class=\"strokes\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
}

CQXSvgPicture::~CQXSvgPicture() {
    if (marks_ != nullptr) {
        std::fclose(marks_);
    }
}

void CQXSvgPicture::report(const CQXReplaySession& session, const ReportEffects& effects) {
    report_ = effects.report;
    touches(session, effects);
    slices(session, effects);
    gestures(session, effects);
}

void CQXSvgPicture::touches(const CQXReplaySession& session, const ReportEffects& effects) {
    touchedNow_.clear();
    // An up is queued for every touch window; the stroke ends with the copy
    // of the window its last point landed in.
    std::vector<const WindowTouch*> ups;
    for (const WindowTouch& t : effects.touches) {
        const TouchKey key{t.touch.device, t.touch.contactId};
        const Point point{clientOrigins_[t.window].x + t.touch.x, clientOrigins_[t.window].y + t.touch.y};
        if ((t.touch.state & TOUCH_UP) != 0) {
            ups.push_back(&t);
            continue;
        }
        auto open = touchStrokes_.find(key);
        if (open != touchStrokes_.end() && (t.touch.state & TOUCH_DOWN) != 0) {
            writeStroke(open->second, false, key.second);
            touchStrokes_.erase(open);
            open = touchStrokes_.end();
        }
        if (open == touchStrokes_.end()) {
            Stroke stroke;
            stroke.fromDown = (t.touch.state & TOUCH_DOWN) != 0;
            stroke.firstReport = effects.report;
            stroke.label = "digitizer " + session.digitizerId(t.touch.device) + ", contact " +
                           std::to_string(t.touch.contactId) + " (touches)";
            open = touchStrokes_.emplace(key, std::move(stroke)).first;
        }
        open->second.points.push_back(point);
        open->second.window = t.window;
    }
    for (const bool ownWindowOnly : {true, false}) {
        for (const WindowTouch* up : ups) {
            const TouchKey key{up->touch.device, up->touch.contactId};
            const auto open = touchStrokes_.find(key);
            if (open == touchStrokes_.end() || (ownWindowOnly && open->second.window != up->window)) {
                continue;
            }
            open->second.points.push_back(
                Point{clientOrigins_[up->window].x + up->touch.x, clientOrigins_[up->window].y + up->touch.y});
            writeStroke(open->second, true, key.second);
            touchStrokes_.erase(open);
            touchedNow_.insert(key);
        }
    }
}

void CQXSvgPicture::slices(const CQXReplaySession& session, const ReportEffects& effects) {
    // A contact that no touch window saw is drawn from the tracks of the
    // gesture windows it crossed. (Its up reached every touch window, but
    // an up alone draws nothing.)
    for (const ObservedSlice& slice : effects.slices) {
        if (slice.samples.empty()) {
            continue;
        }
        const TouchKey touchKey{slice.samples.front().device, slice.contactId};
        if (touchedNow_.count(touchKey) != 0 || touchStrokes_.count(touchKey) != 0) {
            continue;
        }
        std::size_t window = noWindow;
        for (std::size_t i = 0; i < session.windows().size(); ++i) {
            if (session.windows()[i].handle == slice.window) {
                window = i;
            }
        }
        if (window == noWindow) {
            continue;
        }
        const SliceKey key{window, touchKey.first, touchKey.second};
        for (const TouchPoint& sample : slice.samples) {
            auto open = sliceStrokes_.find(key);
            if (open != sliceStrokes_.end() && (sample.state & TOUCH_DOWN) != 0) {
                writeStroke(open->second, false, slice.contactId);
                sliceStrokes_.erase(open);
                open = sliceStrokes_.end();
            }
            if (open == sliceStrokes_.end()) {
                Stroke stroke;
                stroke.fromDown = (sample.state & TOUCH_DOWN) != 0;
                stroke.firstReport = effects.report;
                stroke.label = "digitizer " + session.digitizerId(sample.device) + ", contact " +
                               std::to_string(slice.contactId) + " (gesture track in " +
                               session.windows()[window].name + ")";
                open = sliceStrokes_.emplace(key, std::move(stroke)).first;
            }
            open->second.points.push_back(
                Point{clientOrigins_[window].x + sample.x, clientOrigins_[window].y + sample.y});
            if ((sample.state & TOUCH_UP) != 0) {
                writeStroke(open->second, true, slice.contactId);
                sliceStrokes_.erase(open);
            }
        }
    }
}

void CQXSvgPicture::writeStroke(const Stroke& stroke, bool ended, std::int32_t contactId) {
    if (stroke.points.empty()) {
        return;
    }
    const char* colour = colourOf(contactId);
    out_ << "<path class=\"stroke\" stroke=\"" << colour << "\" stroke-width=\"" << num(3 * unit_) << "\" d=\"M "
         << stroke.points.front().x << ' ' << stroke.points.front().y;
    if (stroke.points.size() == 1) {
        out_ << " l 0 0";  // a dot, drawn by the round cap
    }
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        out_ << (i == 1 ? " L " : " ") << stroke.points[i].x << ' ' << stroke.points[i].y;
    }
    out_ << "\"><title>" << escaped(stroke.label) << ", reports " << stroke.firstReport << " to " << report_
         << (ended ? "" : ", not lifted") << "</title></path>\n";
    const Point& first = stroke.points.front();
    const Point& last = stroke.points.back();
    if (stroke.fromDown) {
        out_ << "<circle class=\"down\" cx=\"" << first.x << "\" cy=\"" << first.y << "\" r=\"" << num(7 * unit_)
             << "\" fill=\"" << colour << "\"/>\n";
    }
    if (ended) {
        const double side = 12 * unit_;
        out_ << "<rect class=\"up\" x=\"" << num(last.x - side / 2) << "\" y=\"" << num(last.y - side / 2)
             << "\" width=\"" << num(side) << "\" height=\"" << num(side) << "\" fill=\"white\" stroke=\"" << colour
             << "\" stroke-width=\"" << num(2.5 * unit_) << "\"/>\n";
    }
}

void CQXSvgPicture::gestures(const CQXReplaySession& session, const ReportEffects& effects) {
    std::ostringstream text;
    // A diagonal's code depends on where its samples lie against the chord
    // from its first to its last: drawn, the "below" in a code can be seen.
    for (const ObservedSlice& slice : effects.slices) {
        if (!slice.reasoning.diagonal || slice.samples.empty()) {
            continue;
        }
        for (std::size_t i = 0; i < session.windows().size(); ++i) {
            if (session.windows()[i].handle != slice.window) {
                continue;
            }
            const Point& origin = clientOrigins_[i];
            text << "<line class=\"chord\" x1=\"" << origin.x + slice.samples.front().x << "\" y1=\""
                 << origin.y + slice.samples.front().y << "\" x2=\"" << origin.x + slice.samples.back().x << "\" y2=\""
                 << origin.y + slice.samples.back().y << "\" stroke=\"#555\" stroke-width=\"" << num(1.5 * unit_)
                 << "\" stroke-dasharray=\"" << num(6 * unit_) << ' ' << num(4 * unit_) << "\"><title>chord of "
                 << gestureCodeName(slice.code) << ": " << slice.reasoning.chord.below << " samples below, "
                 << slice.reasoning.chord.onOrAbove << " on or above</title></line>\n";
        }
    }
    for (const WindowGesture& g : effects.gestures) {
        const double x = clientOrigins_[g.window].x + g.event.x;
        const double y = clientOrigins_[g.window].y + g.event.y;
        const char* colour = phaseColour(g.event.phase);
        const auto [dx, dy] = directionOf(g.event.code);
        const double length = 45 * unit_ / (dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0);
        text << "<g class=\"gesture\"><title>" << gestureCodeName(g.event.code) << ", "
             << gesturePhaseName(g.event.phase) << ", contact " << g.event.contactId << " in "
             << escaped(session.windows()[g.window].name) << ", speed " << num(static_cast<double>(g.event.speed))
             << " px/ms, report " << effects.report << "</title>";
        if (dx == 0 && dy == 0) {
            text << "<circle cx=\"" << num(x) << "\" cy=\"" << num(y) << "\" r=\"" << num(16 * unit_)
                 << "\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << num(3 * unit_) << "\"/>";
        } else {
            text << "<line x1=\"" << num(x) << "\" y1=\"" << num(y) << "\" x2=\"" << num(x + dx * length) << "\" y2=\""
                 << num(y + dy * length) << "\" stroke=\"" << colour << "\" stroke-width=\"" << num(4 * unit_)
                 << "\" marker-end=\"url(#head" << (colour + 1) << ")\"/>";
        }
        // The name goes past the arrow's tip, out of the way of the path
        // the arrow was drawn from.
        const double tipX = x + dx * (length + 8 * unit_) + (dx == 0 && dy == 0 ? 22 * unit_ : 0.0);
        const double tipY = y + dy * (length + 8 * unit_) + (dy > 0 ? 12 * unit_ : dy == 0 ? 5 * unit_ : 0.0);
        const char* anchor = dx < 0 ? "end" : dx == 0 && dy != 0 ? "middle" : "start";
        text << "<text x=\"" << num(tipX) << "\" y=\"" << num(tipY) << "\" text-anchor=\"" << anchor << "\" fill=\""
             << colour << "\">" << gestureCodeName(g.event.code) << "</text></g>\n";
    }
    const std::string marks = text.str();
    if (!marks.empty()) {
        std::fwrite(marks.data(), 1, marks.size(), marks_);
    }
}

void CQXSvgPicture::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    for (const auto& [key, stroke] : touchStrokes_) {
        writeStroke(stroke, false, key.second);
    }
    for (const auto& [key, stroke] : sliceStrokes_) {
        writeStroke(stroke, false, std::get<2>(key));
    }
    touchStrokes_.clear();
    sliceStrokes_.clear();
    out_ << "</g>\n<g class=\"gestures\">\n";
    std::rewind(marks_);
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, marks_)) > 0) {
        out_.write(buffer, static_cast<std::streamsize>(got));
    }
    const bool marksRead = std::ferror(marks_) == 0;
    std::fclose(marks_);
    marks_ = nullptr;
    out_ << "</g>\n";

    // The legend: one sample of each mark with its meaning.
    const double u = unit_;
    const double left = legend_.left;
    double y = legend_.top;
    const double row = 30 * u;
    out_ << "<g class=\"legend\">\n<rect x=\"" << num(left) << "\" y=\"" << num(y) << "\" width=\""
         << num(legend_.right - legend_.left) << "\" height=\"" << num(legend_.bottom - legend_.top)
         << "\" fill=\"white\" stroke=\"#333\" stroke-width=\"" << num(u) << "\"/>\n";
    const double textX = left + 70 * u;
    const double markX = left + 15 * u;
    y += row;
    out_ << "<text x=\"" << num(markX) << "\" y=\"" << num(y) << "\" font-size=\"" << num(17 * u)
         << "\" font-weight=\"bold\">Legend</text>\n";
    auto entry = [&](const std::string& mark, const char* meaning) {
        y += row;
        out_ << mark << "<text x=\"" << num(textX) << "\" y=\"" << num(y + 5 * u) << "\">" << meaning << "</text>\n";
    };
    entry("<rect x=\"" + num(markX) + "\" y=\"" + num(y + row - 10 * u) + "\" width=\"" + num(40 * u) + "\" height=\"" +
              num(20 * u) + "\" fill=\"#f4f4f4\" stroke=\"#333\" stroke-width=\"" + num(2 * u) + "\"/>",
          "monitor");
    entry("<rect x=\"" + num(markX) + "\" y=\"" + num(y + row - 10 * u) + "\" width=\"" + num(40 * u) + "\" height=\"" +
              num(20 * u) + "\" fill=\"none\" stroke=\"#777\" stroke-width=\"" + num(2 * u) + "\" stroke-dasharray=\"" +
              num(8 * u) + ' ' + num(5 * u) + "\"/>",
          "window rectangle");
    entry("<rect x=\"" + num(markX) + "\" y=\"" + num(y + row - 10 * u) + "\" width=\"" + num(40 * u) + "\" height=\"" +
              num(20 * u) + "\" fill=\"#fff8dc\" stroke=\"#c9a227\" stroke-width=\"" + num(u) + "\"/>",
          "client area (records are relative to it)");
    entry("<line x1=\"" + num(markX) + "\" y1=\"" + num(y + row) + "\" x2=\"" + num(markX + 40 * u) + "\" y2=\"" +
              num(y + row) + "\" stroke=\"" + strokeColours[0] + "\" stroke-width=\"" + num(3 * u) + "\"/>",
          "a contact's path (colour: contact id)");
    entry("<circle cx=\"" + num(markX + 20 * u) + "\" cy=\"" + num(y + row) + "\" r=\"" + num(7 * u) + "\" fill=\"" +
              strokeColours[0] + "\"/>",
          "down: where the contact began");
    entry("<rect x=\"" + num(markX + 14 * u) + "\" y=\"" + num(y + row - 6 * u) + "\" width=\"" + num(12 * u) +
              "\" height=\"" + num(12 * u) + "\" fill=\"white\" stroke=\"" + strokeColours[0] + "\" stroke-width=\"" +
              num(2.5 * u) + "\"/>",
          "up: where it was lifted");
    for (const auto& [colour, meaning] :
         {std::pair<const char*, const char*>{beginColour, "begin, at the stroke's first sample"},
          {updateColour, "update, at the slice's last sample"},
          {endColour, "end, at the up"}}) {
        entry("<line x1=\"" + num(markX) + "\" y1=\"" + num(y + row) + "\" x2=\"" + num(markX + 40 * u) + "\" y2=\"" +
                  num(y + row) + "\" stroke=\"" + colour + "\" stroke-width=\"" + num(4 * u) +
                  "\" marker-end=\"url(#head" + (colour + 1) + ")\"/>",
              meaning);
    }
    entry("<circle cx=\"" + num(markX + 20 * u) + "\" cy=\"" + num(y + row) + "\" r=\"" + num(12 * u) +
              "\" fill=\"none\" stroke=\"" + endColour + "\" stroke-width=\"" + num(3 * u) + "\"/>",
          "GESTURE_IN_PLACE: no direction");
    entry("<line x1=\"" + num(markX) + "\" y1=\"" + num(y + row) + "\" x2=\"" + num(markX + 40 * u) + "\" y2=\"" +
              num(y + row) + "\" stroke=\"#555\" stroke-width=\"" + num(1.5 * u) + "\" stroke-dasharray=\"" +
              num(6 * u) + ' ' + num(4 * u) + "\"/>",
          "chord: samples mostly below it give _BELOW");
    entry("", "arrows: the direction the code names;");
    entry("", "hover over a mark for its details");
    out_ << "</g>\n</svg>\n";
    out_.close();
    if (!out_ || !marksRead) {
        throw std::runtime_error("writing " + path_ + " failed");
    }
}

}  // namespace replay
