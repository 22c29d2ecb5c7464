#include "svg_picture.h"

#include "common/printed_text.h"
#include "record_names.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace replay {

namespace {

// Distinct on white and on the pale client areas; a contact keeps its colour.
const char* const strokeColours[] = {"#1f77b4", "#9467bd", "#8c564b", "#17becf", "#bcbd22", "#e377c2", "#7f7f7f"};
// The three phase colours must keep their leading '#': the ids of the arrow heads are made by
// skipping that one character, so "#2ca02c" gives "head2ca02c".
const char* const beginColour = "#2ca02c";
const char* const updateColour = "#ff7f0e";
const char* const endColour = "#d62728";
// The down and up marks of the legend, which stand for every colour.
const char* const anyContactColour = "#555";

// The legend's rows, in thousandths of the picture's larger side, and how
// many it has besides the rows of the contacts.
constexpr double legendRow = 26;
constexpr std::size_t legendFixedRows = 14;
constexpr double legendColumnWidth = 400;
// How many of the legend's rows a column holds, the title's included: the
// most it can have, shared among its columns.
std::size_t legendRowsPerColumn(int columns) {
    const std::size_t most = legendFixedRows + std::size(strokeColours);
    return (most + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
}
// From this width (in the desktop's pixels, two monitors of 1920 side by
// side) the legend goes below the desktop.
constexpr double wideDesktop = 3840;
// The farthest, in thousandths of the picture's larger side, that a label
// lies from its mark: 30 steps of 6 and the widest label.
constexpr double labelReach = 300;

// The result fits element content as well as attribute values in either kind of quotes, which is
// why both quote characters are replaced too.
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
                    // The cast in the condition keeps UTF-8 bytes out of this branch: where char
                    // is signed, the byte 0xC3 would be negative, compare below 0x20 and turn into
                    // a space.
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

std::size_t colourIndex(std::int32_t contactId) {
    const auto count = static_cast<std::int32_t>(std::size(strokeColours));
    // In C++ the remainder of a negative number is not positive, so count is added before the
    // second remainder. With seven colours, id 9 gives 2 and id -1 gives -1 + 7 = 6.
    return static_cast<std::size_t>(((contactId % count) + count) % count);
}

const char* colourOf(std::int32_t contactId) { return strokeColours[colourIndex(contactId)]; }

// Ids that share a colour are listed in its legend row, the smallest first,
// up to this many.
constexpr std::size_t legendIdsPerColour = 4;

const char* phaseColour(std::int32_t phase) {
    switch (phase) {
        case GESTURE_BEGIN: return beginColour;
        case GESTURE_END: return endColour;
        // A phase other than the three named ones is drawn like an update.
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
        // The _BELOW forms point the same way as the plain ones; in the picture the label and the
        // chord tell them apart.
        case GESTURE_UP_RIGHT:
        case GESTURE_UP_RIGHT_BELOW: return {1, -1};
        case GESTURE_UP_LEFT:
        case GESTURE_UP_LEFT_BELOW: return {-1, -1};
        case GESTURE_DOWN_RIGHT:
        case GESTURE_DOWN_RIGHT_BELOW: return {1, 1};
        case GESTURE_DOWN_LEFT:
        case GESTURE_DOWN_LEFT_BELOW: return {-1, 1};
        // Codes not listed above end up here as well, so gestures() draws them as a ring and not
        // as an arrow.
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

// What put a digitizer on its monitor, as the monitor's caption says it.
const char* placedBy(PlacementSource source) {
    switch (source) {
        case PlacementSource::configuration: return "configuration";
        case PlacementSource::penSettings: return "pen settings";
        case PlacementSource::familyRule: break;
    }
    return "family rule";
}

// A width no narrower than common sans-serif fonts draw the text at `font`:
// the ems are those of DejaVu Sans, the widest of them, rounded up.
double textWidth(const std::string& text, double font) {
    double ems = 0;
    for (const char ch : text) {
        // The character tests below are defined for values of unsigned char, and a plain char
        // above 0x7F may be negative.
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) == 0x80) {
            continue;  // inside a UTF-8 sequence, counted at its lead byte
        }
        if (c >= 0x80) {
            ems += 0.85;
        } else if (c == ' ') {
            ems += 0.33;
        } else if (std::isupper(c) != 0 || c == '_' || c == '&' || c == '%' || c == '@') {
            ems += 0.78;
        } else if (c == 'm' || c == 'w') {
            ems += 0.98;
        } else if (std::islower(c) != 0 || std::isdigit(c) != 0) {
            ems += 0.64;
        } else {
            ems += 0.45;
        }
    }
    // With a font of 10, "a b" gives (0.64 + 0.33 + 0.64) * 10 = 16.1. The search for free room
    // relies on this figure, so it has to err on the wide side: too small a width would let texts
    // run into each other.
    return ems * font;
}

// Where a label may go, in steps from its natural place, nearest first: a
// label moves as little as it must. Beside a straight arrow it moves across
// the arrow sooner than along it, where the path and the other marks of the
// stroke lie.
enum class LabelDrift { any, sideways, upOrDown };

// Gives the 61 * 61 = 3721 offsets within 30 steps each way, cheapest first, for placeLabel() to
// try in turn. The three lists are built at the first call and live until the program ends, so a
// pointer into one of them stays valid.
const std::vector<std::pair<int, int>>& labelOffsets(LabelDrift drift) {
    auto make = [](int wideI, int wideJ) {
        constexpr int reach = 30;
        std::vector<std::pair<int, int>> all;
        for (int j = -reach; j <= reach; ++j) {
            for (int i = -reach; i <= reach; ++i) {
                all.emplace_back(i, j);
            }
        }
        const auto cost = [=](const std::pair<int, int>& o) {
            // A weight of 3 makes a step nine times as dear. With make(1, 3), the offset (2, 0)
            // costs 4 and is tried before (0, 1), which costs 9 and ties with (3, 0).
            return wideI * wideI * o.first * o.first + wideJ * wideJ * o.second * o.second;
        };
        // Equal costs keep the order in which the loops made them, so the upper offset comes first
        // and then the left one: (0, -1), (-1, 0), (1, 0), (0, 1). An unstable sort could place
        // labels differently from one library to the next.
        std::stable_sort(all.begin(), all.end(), [&](const auto& a, const auto& b) { return cost(a) < cost(b); });
        return all;
    };
    static const std::vector<std::pair<int, int>> any = make(1, 1);
    static const std::vector<std::pair<int, int>> sideways = make(1, 3);  // beside a vertical arrow
    static const std::vector<std::pair<int, int>> upDown = make(3, 1);    // beside a horizontal arrow
    return drift == LabelDrift::any ? any : drift == LabelDrift::sideways ? sideways : upDown;
}

// Grows the bounds to hold the rectangle and leaves out one without an area. The flag tells the
// first real rectangle from the zeros that the bounds start with: without it, a single monitor
// from 1920 to 3840 would give bounds from 0 to 3840.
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

void CQXSvgPicture::CQXOccupancy::reset(double left, double top, double width, double height, double cell) {
    left_ = left;
    top_ = top;
    cell_ = cell > 0 ? cell : 1;
    cols_ = std::max(1L, static_cast<long>(std::ceil(width / cell_)));
    rows_ = std::max(1L, static_cast<long>(std::ceil(height / cell_)));
    taken_.assign(static_cast<std::size_t>(cols_ * rows_), 0);
}

bool CQXSvgPicture::CQXOccupancy::cellRange(const Box& box, long& col0, long& row0, long& col1, long& row1) const {
    const double c0 = std::floor((box.left - left_) / cell_);
    const double r0 = std::floor((box.top - top_) / cell_);
    const double c1 = std::floor((box.right - left_) / cell_);
    const double r1 = std::floor((box.bottom - top_) / cell_);
    if (!(c1 >= 0 && r1 >= 0 && c0 < static_cast<double>(cols_) && r0 < static_cast<double>(rows_))) {
        return false;  // outside the picture, or not a number
    }
    col0 = static_cast<long>(std::max(c0, 0.0));
    row0 = static_cast<long>(std::max(r0, 0.0));
    col1 = static_cast<long>(std::min(c1, static_cast<double>(cols_ - 1)));
    row1 = static_cast<long>(std::min(r1, static_cast<double>(rows_ - 1)));
    return true;
}

bool CQXSvgPicture::CQXOccupancy::free(const Box& box) const {
    // A text that would stick out of the picture would be cut off.
    if (!(box.left >= left_ && box.top >= top_ && box.right <= left_ + static_cast<double>(cols_) * cell_ &&
          box.bottom <= top_ + static_cast<double>(rows_) * cell_)) {
        return false;
    }
    long col0 = 0, row0 = 0, col1 = 0, row1 = 0;
    if (!cellRange(box, col0, row0, col1, row1)) {
        return false;
    }
    for (long row = row0; row <= row1; ++row) {
        for (long col = col0; col <= col1; ++col) {
            if (taken_[static_cast<std::size_t>(row * cols_ + col)] != 0) {
                return false;
            }
        }
    }
    return true;
}

void CQXSvgPicture::CQXOccupancy::take(const Box& box) {
    long col0 = 0, row0 = 0, col1 = 0, row1 = 0;
    if (!cellRange(box, col0, row0, col1, row1)) {
        return;
    }
    for (long row = row0; row <= row1; ++row) {
        for (long col = col0; col <= col1; ++col) {
            taken_[static_cast<std::size_t>(row * cols_ + col)] = 1;
        }
    }
}

void CQXSvgPicture::CQXOccupancy::takeSegment(double x1, double y1, double x2, double y2, double halfWidth) {
    // Steps of half a cell miss no cell the line crosses; a line longer than
    // the picture is mostly outside it, and coarser steps do there.
    const double length = std::hypot(x2 - x1, y2 - y1);
    const double limit = 4.0 * static_cast<double>(cols_ + rows_);
    const double wanted = std::ceil(length / (cell_ / 2));
    const long steps = std::max(1L, static_cast<long>(std::isfinite(wanted) ? std::min(wanted, limit) : limit));
    for (long k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(steps);
        const double x = x1 + (x2 - x1) * t;
        const double y = y1 + (y2 - y1) * t;
        take(Box{x - halfWidth, y - halfWidth, x + halfWidth, y + halfWidth});
    }
}

CQXSvgPicture::Box CQXSvgPicture::textBox(double x, double baseline, const std::string& text, double font) const {
    // The box reaches 0.95 of the font above the baseline and 0.25 below it, plus the padding:
    // with unit_ 1, font 14 and baseline 100 it runs from 84.7 to 105.5. It holds for text that
    // starts at x; placeLabel() works out its own box because its texts may be anchored at their
    // middle or end.
    const double pad = 2 * unit_;
    return Box{x - pad, baseline - 0.95 * font - pad, x + textWidth(text, font) + pad, baseline + 0.25 * font + pad};
}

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
    // A desktop of several monitors side by side is wide and low: beside it
    // the legend would take a third of the picture, below it the desktop
    // keeps nearly all of its width.
    const bool wide = width >= wideDesktop && width > height;
    legendColumns_ = wide ? 2 : 1;
    const double legendWidth = legendColumnWidth * unit_ * legendColumns_;
    // Room for the legend's longest form: a row for each of the stroke
    // colours besides its fixed rows, shared among its columns.
    const double legendHeight = legendRow * unit_ * (static_cast<double>(legendRowsPerColumn(legendColumns_)) + 0.6);
    const double viewLeft = bounds.left - margin;
    const double viewTop = bounds.top - margin;
    const double viewWidth = wide ? std::max(width, legendWidth) + 2 * margin : width + 3 * margin + legendWidth;
    const double viewHeight = wide ? height + legendHeight + 3 * margin : std::max(height, legendHeight) + 2 * margin;
    const double legendLeft = wide ? bounds.left : bounds.right + margin;
    const double legendTop = wide ? bounds.bottom + margin : bounds.top;
    legend_ = os::Rect{static_cast<std::int32_t>(legendLeft), static_cast<std::int32_t>(legendTop),
                       static_cast<std::int32_t>(legendLeft + legendWidth),
                       static_cast<std::int32_t>(legendTop + legendHeight)};
    const double pixelWidth = 1400;
    const double font = 14 * unit_;
    occupied_.reset(viewLeft, viewTop, viewWidth, viewHeight, 4 * unit_);
    markIndex_.reset(viewLeft, viewTop, viewWidth, viewHeight, labelReach * unit_);
    occupied_.take(Box{static_cast<double>(legend_.left), static_cast<double>(legend_.top),
                       static_cast<double>(legend_.right), static_cast<double>(legend_.bottom)});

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
    // The monitors' captions keep their corners; the windows' titles move
    // out of their way, and out of each other's.
    std::ostringstream monitorNames;
    for (const recording::RecordedMonitor& monitor : desktop.monitors) {
        const os::Rect& r = monitor.rect;
        const std::string name = tools::utf8FromWide(monitor.device) + (monitor.primary ? " (primary)" : "");
        std::string placed;
        for (const PlacedDigitizer& digitizer : session.digitizers()) {
            if (!digitizer.info.monitorName.empty() &&
                tools::utf8FromAnsi(digitizer.info.monitorName) == tools::utf8FromWide(monitor.device)) {
                placed += (placed.empty() ? "digitizers here: " : ", ") + digitizer.id + " (by " +
                          placedBy(digitizer.info.placementSource) + ")";
            }
        }
        std::ostringstream detail;
        detail << r.right - r.left << " \u00d7 " << r.bottom - r.top << " at " << r.left << ", " << r.top << ", "
               << orientationText(monitor.orientation, monitor.reportsOrientation);
        // The digitizers, each with what placed it, on a line of their own
        // below the size: side by side, a long caption would run into the
        // next monitor's.
        const double x = r.left + 10 * unit_;
        const double lines = placed.empty() ? 0 : 25 * unit_;
        occupied_.take(textBox(x, r.bottom - 40 * unit_ - lines, name, 18 * unit_));
        occupied_.take(textBox(x, r.bottom - 15 * unit_ - lines, detail.str(), font));
        monitorNames << "<text x=\"" << num(x) << "\" y=\"" << num(r.bottom - 40 * unit_ - lines) << "\" font-size=\""
                     << num(18 * unit_) << "\" fill=\"#333\">" << escaped(name) << "</text>\n"
                     << "<text x=\"" << num(x) << "\" y=\"" << num(r.bottom - 15 * unit_ - lines) << "\" fill=\"#555\">"
                     << escaped(detail.str()) << "</text>\n";
        if (!placed.empty()) {
            occupied_.take(textBox(x, r.bottom - 15 * unit_, placed, font));
            monitorNames << "<text x=\"" << num(x) << "\" y=\"" << num(r.bottom - 15 * unit_) << "\" fill=\"#555\">"
                         << escaped(placed) << "</text>\n";
        }
    }

    out_ << "</g>\n<g class=\"windows\">\n";
    for (const ReplayWindow& window : session.windows()) {
        const os::Rect& w = window.windowRect;
        const os::Rect& c = window.clientRect;
        std::string registered = window.touches && window.gestures ? "touches, gestures"
                                 : window.touches                  ? "touches"
                                 : window.gestures                 ? "gestures"
                                                                   : "not registered";
        const std::string title = window.name + " (" + registered + ")";
        // Above a top-level window, else down its client area's top.
        std::vector<Point2> spots;
        const double x = w.left + 4 * unit_;
        if (!window.child) {
            spots.push_back(Point2{x, w.top - 6 * unit_});
        }
        for (int line = 0; line < 4; ++line) {
            spots.push_back(Point2{x, c.top + (18 + 20 * line) * unit_});
        }
        Point2 spot = spots.front();
        for (const Point2& candidate : spots) {
            if (occupied_.free(textBox(candidate.x, candidate.y, title, font))) {
                spot = candidate;
                break;
            }
        }
        occupied_.take(textBox(spot.x, spot.y, title, font));
        out_ << "<rect x=\"" << w.left << "\" y=\"" << w.top << "\" width=\"" << w.right - w.left << "\" height=\""
             << w.bottom - w.top << "\" fill=\"none\" stroke=\"#777\" stroke-width=\"" << num(2 * unit_)
             << "\" stroke-dasharray=\"" << num(8 * unit_) << ' ' << num(5 * unit_) << "\"/>\n"
             << "<rect x=\"" << c.left << "\" y=\"" << c.top << "\" width=\"" << c.right - c.left << "\" height=\""
             << c.bottom - c.top << "\" fill=\"#fff8dc\" fill-opacity=\"0.6\" stroke=\"#c9a227\" stroke-width=\""
             << num(unit_) << "\"/>\n"
             << "<text x=\"" << num(spot.x) << "\" y=\"" << num(spot.y) << "\" fill=\"#7a5c00\">" << escaped(title)
             << "</text>\n";
        clientOrigins_.push_back(Point{c.left, c.top});
    }
    // Labels keep off the outlines too, where they would be hard to read
    // (titles sit against them).
    auto takeOutline = [this](const os::Rect& r) {
        const double x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
        for (const auto& [ax, ay, bx, by] : {std::tuple{x0, y0, x1, y0}, std::tuple{x1, y0, x1, y1},
                                             std::tuple{x1, y1, x0, y1}, std::tuple{x0, y1, x0, y0}}) {
            occupied_.takeSegment(ax, ay, bx, by, 1.5 * unit_);
        }
    };
    for (const recording::RecordedMonitor& monitor : desktop.monitors) {
        takeOutline(monitor.rect);
    }
    for (const ReplayWindow& window : session.windows()) {
        takeOutline(window.windowRect);
        takeOutline(window.clientRect);
    }
    // Monitor names go above the windows' shading, which would pale them.
    out_ << "</g>\n<g class=\"monitor-names\">\n" << monitorNames.str();
    out_ << "</g>\n<g class=\"strokes\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
}

CQXSvgPicture::~CQXSvgPicture() {
    // The temporary file is still open here when finish() did not get as far as closing it;
    // finish() sets the pointer to null, which prevents a second close.
    if (marks_ != nullptr) {
        std::fclose(marks_);
    }
}

// The order of the calls matters. report_ is set first because writeStroke() prints it; touches()
// runs before slices(), which leaves out the contacts that touches() has drawn; placeLabels()
// comes last because it needs this report's new labels and the strokes still open after its lifts.
void CQXSvgPicture::report(const CQXReplaySession& session, const ReportEffects& effects) {
    report_ = effects.report;
    touches(session, effects);
    slices(session, effects);
    gestures(session, effects);
    placeLabels(false);
}

// Applies one report's touches to the open strokes. Downs and moves take effect as they come,
// while ups are set aside until the loop is through, when the window of each stroke's last point
// is known. touchedNow_ is emptied first, since it names only the strokes that ended in this
// report.
void CQXSvgPicture::touches(const CQXReplaySession& session, const ReportEffects& effects) {
    touchedNow_.clear();
    // An up is queued for every touch window; the stroke ends with the copy
    // of the window its last point landed in.
    std::vector<const WindowTouch*> ups;
    for (const WindowTouch& t : effects.touches) {
        const TouchKey key{t.touch.device, t.touch.contactId};
        // Touches are relative to the client area, and the picture uses desktop coordinates: with
        // a client area at (100, 50), a touch at (20, 30) is drawn at (120, 80).
        const Point point{clientOrigins_[t.window].x + t.touch.x, clientOrigins_[t.window].y + t.touch.y};
        if ((t.touch.state & TOUCH_UP) != 0) {
            ups.push_back(&t);
            continue;
        }
        auto open = touchStrokes_.find(key);
        if (open != touchStrokes_.end() && (t.touch.state & TOUCH_DOWN) != 0) {
            // A second down for an open stroke means that no up was seen in between. The old path
            // is written as not lifted; if it were extended instead, a line would join the two
            // contacts.
            writeStroke(open->second, false, key.second);
            touchStrokes_.erase(open);
            open = touchStrokes_.end();
        }
        if (open == touchStrokes_.end()) {
            Stroke stroke;
            // A stroke can also open with a move, when the contact's down was not among the
            // touches; writeStroke() then draws no down circle.
            stroke.fromDown = (t.touch.state & TOUCH_DOWN) != 0;
            stroke.firstReport = effects.report;
            stroke.label = "digitizer " + session.digitizerId(t.touch.device) + ", contact " +
                           std::to_string(t.touch.contactId) + " (touches)";
            open = touchStrokes_.emplace(key, std::move(stroke)).first;
        }
        extend(open->second, point);
        // Updated with each point, so for a contact that crosses windows the last one counts when
        // the up is matched.
        open->second.window = t.window;
    }
    // The first pass accepts only the up from the stroke's own window; the second takes the first
    // up for a stroke that is still open. If the last point was in window 1 and ups came for
    // windows 0, 1 and 2, the first pass uses that of window 1, and the others then find no open
    // stroke and are dropped.
    for (const bool ownWindowOnly : {true, false}) {
        for (const WindowTouch* up : ups) {
            const TouchKey key{up->touch.device, up->touch.contactId};
            const auto open = touchStrokes_.find(key);
            if (open == touchStrokes_.end() || (ownWindowOnly && open->second.window != up->window)) {
                continue;
            }
            extend(open->second,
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
        // touchStrokes_ holds the contacts still down and touchedNow_ those lifted in this report.
        // Both are asked, because with the first alone a contact would be drawn a second time in
        // the report that lifts it.
        if (touchedNow_.count(touchKey) != 0 || touchStrokes_.count(touchKey) != 0) {
            continue;
        }
        // A slice names its window by handle, while the origins and the stroke keys use the index.
        // A slice from a window outside the session is skipped.
        std::size_t window = noWindow;
        for (std::size_t i = 0; i < session.windows().size(); ++i) {
            if (session.windows()[i].handle == slice.window) {
                window = i;
            }
        }
        if (window == noWindow) {
            continue;
        }
        // The window is part of the key, so a contact that crosses two gesture windows gets a path
        // in each, made from that window's own samples.
        const SliceKey key{window, touchKey.first, touchKey.second};
        for (const TouchPoint& sample : slice.samples) {
            // The stroke is looked up again for each sample, because the previous sample may have
            // ended it: one slice can close a stroke and open the next.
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
            extend(open->second, Point{clientOrigins_[window].x + sample.x, clientOrigins_[window].y + sample.y});
            // A slice that holds a single up opens a stroke and ends it at once, which gives a dot
            // with the square of a lift around it.
            if ((sample.state & TOUCH_UP) != 0) {
                writeStroke(open->second, true, slice.contactId);
                sliceStrokes_.erase(open);
            }
        }
    }
}

// A path is kept clear of labels from the moment it is drawn on, so that a
// label placed while its stroke is under way does not cover where it went.
void CQXSvgPicture::extend(Stroke& stroke, Point point) {
    if (stroke.points.empty()) {
        // Eight units leave one unit of air around the down circle, whose radius is 7. Without a
        // down there is only the round end of the line, 1.5 units wide on each side, to keep
        // clear.
        const double r = (stroke.fromDown ? 8 : 2) * unit_;
        occupied_.take(Box{point.x - r, point.y - r, point.x + r, point.y + r});
    } else {
        const Point& last = stroke.points.back();
        occupied_.takeSegment(last.x, last.y, point.x, point.y, 2.5 * unit_);
    }
    stroke.points.push_back(point);
}

// Writes a finished path as a whole, so strokes stand in the file in the order in which they
// ended, not began. It does not remove the stroke; the callers erase it afterwards. A stroke that
// was not lifted gets no square and is marked as such in its tooltip.
void CQXSvgPicture::writeStroke(const Stroke& stroke, bool ended, std::int32_t contactId) {
    if (stroke.points.empty()) {
        return;
    }
    const char* colour = colourOf(contactId);
    ColourUse& use = colours_[colourIndex(contactId)];
    use.ids.insert(contactId);
    // The new id goes in first and the largest is then dropped, so the smallest four remain
    // whatever the order of arrival. The ids 0, 7, 14, 21 and 28 share a colour: the fifth drops
    // 28 and sets the flag, and the legend reads "contacts 0, 7, 14, 21, …".
    if (use.ids.size() > legendIdsPerColour) {
        use.ids.erase(std::prev(use.ids.end()));
        use.more = true;
    }
    out_ << "<path class=\"stroke\" stroke=\"" << colour << "\" stroke-width=\"" << num(3 * unit_) << "\" d=\"M "
         << stroke.points.front().x << ' ' << stroke.points.front().y;
    if (stroke.points.size() == 1) {
        out_ << " l 0 0";  // a dot, drawn by the round cap
    }
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        // The letter L is needed once; in SVG path data the coordinate pairs after it continue the
        // line.
        out_ << (i == 1 ? " L " : " ") << stroke.points[i].x << ' ' << stroke.points[i].y;
    }
    // report_ is the report in hand or, when finish() writes the strokes left over, the last one
    // received.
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
        // The taken box reaches 12 units from the centre, while the square with its outline
        // reaches 6 + 1.25 = 7.25, so labels stand a little away from it.
        occupied_.take(Box{last.x - side, last.y - side, last.x + side, last.y + side});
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
            occupied_.takeSegment(origin.x + slice.samples.front().x, origin.y + slice.samples.front().y,
                                  origin.x + slice.samples.back().x, origin.y + slice.samples.back().y, 1.5 * unit_);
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
        const bool inPlace = dx == 0 && dy == 0;
        const double length = 45 * unit_ / (dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0);
        const std::string speed = num(static_cast<double>(g.event.speed));
        text << "<g class=\"gesture\"><title>" << gestureCodeName(g.event.code) << ", "
             << gesturePhaseName(g.event.phase) << ", contact " << g.event.contactId << " in "
             << escaped(session.windows()[g.window].name) << ", speed " << speed << " px/ms, report " << effects.report
             << "</title>";
        const double ring = 16 * unit_;
        Point2 tip{x + dx * length, y + dy * length};
        const GestureMark mark{x, y, tip.x, tip.y, inPlace ? ring : 0.0, ++marksDrawn_};
        markIndex_.add(mark);
        if (inPlace) {
            text << "<circle cx=\"" << num(x) << "\" cy=\"" << num(y) << "\" r=\"" << num(ring)
                 << "\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << num(3 * unit_) << "\"/>";
            occupied_.take(Box{x - ring - 2 * unit_, y - ring - 2 * unit_, x + ring + 2 * unit_, y + ring + 2 * unit_});
            tip = Point2{x + ring, y};
        } else {
            text << "<line x1=\"" << num(x) << "\" y1=\"" << num(y) << "\" x2=\"" << num(tip.x) << "\" y2=\""
                 << num(tip.y) << "\" stroke=\"" << colour << "\" stroke-width=\"" << num(4 * unit_)
                 << "\" marker-end=\"url(#head" << (colour + 1) << ")\"/>";
            occupied_.takeSegment(x, y, tip.x, tip.y, 7 * unit_);
        }

        text << "</g>\n";
        // The label: the code, then the phase, speed and report, which a
        // picture turned into pixels would otherwise lose with the tooltip.
        pendingLabels_.push_back(PendingLabel{g.event.contactId, tip, mark, dx, dy, colour,
                                              gestureCodeName(g.event.code),
                                              std::string(gesturePhaseName(g.event.phase)) + ", " + speed +
                                                  " px/ms, report " + std::to_string(effects.report)});
    }
    const std::string marks = text.str();
    if (!marks.empty()) {
        std::fwrite(marks.data(), 1, marks.size(), marks_);
    }
}

// A label waits until every mark and path is drawn, so that it is placed
// clear of all of them and nearer its own mark than any drawn after it; a
// recording of very many gestures lets out its oldest labels before they
// pile up.
void CQXSvgPicture::placeLabels(bool all) {
    constexpr std::size_t mostWaiting = 256;
    std::ostringstream text;
    std::size_t first = 0;
    for (; first < pendingLabels_.size() && (all || pendingLabels_.size() - first > mostWaiting); ++first) {
        placeLabel(pendingLabels_[first], text);
    }
    pendingLabels_.erase(pendingLabels_.begin(), pendingLabels_.begin() + static_cast<std::ptrdiff_t>(first));
    const std::string labels = text.str();
    if (!labels.empty()) {
        std::fwrite(labels.data(), 1, labels.size(), marks_);
    }
}

void CQXSvgPicture::placeLabel(const PendingLabel& label, std::ostringstream& text) {
    const auto [dx, dy] = std::pair<int, int>{label.dx, label.dy};
    const bool inPlace = dx == 0 && dy == 0;
    const Point2& tip = label.tip;
    const double codeFont = 14 * unit_;
    const double detailFont = 12 * unit_;
    const double width = std::max(textWidth(label.code, codeFont), textWidth(label.detail, detailFont));
    const double firstBaseline = 0.95 * codeFont;
    const double secondBaseline = firstBaseline + 0.3 * codeFont + 0.95 * detailFont;
    const double height = secondBaseline + 0.25 * detailFont;
    // Its natural place is past the arrow's tip, out of the way of the path
    // the arrow was drawn from; a ring has it on its right.
    const double gap = 6 * unit_;
    const double naturalLeft = dx > 0 || inPlace ? tip.x + gap : dx < 0 ? tip.x - gap - width : tip.x - width / 2;
    const double naturalTop = dy > 0 ? tip.y + gap : dy < 0 ? tip.y - gap - height : tip.y - height / 2;
    const double step = 6 * unit_;
    const double pad = 2 * unit_;
    const std::pair<int, int>* moved = nullptr;
    const LabelDrift drift = dx == 0 && dy != 0   ? LabelDrift::sideways
                             : dy == 0 && dx != 0 ? LabelDrift::upOrDown
                                                  : LabelDrift::any;
    for (const std::pair<int, int>& offset : labelOffsets(drift)) {
        const double left = naturalLeft + offset.first * step;
        const double top = naturalTop + offset.second * step;
        // Free, and not nearer another mark than its own, which it would
        // seem to belong to.
        if (occupied_.free(Box{left - pad, top - pad, left + width + pad, top + height + pad}) &&
            markIndex_.nearestIs(MarkBox{left, top, left + width, top + height}, label.mark)) {
            moved = &offset;
            break;
        }
    }
    if (moved == nullptr) {
        return;  // no free place near: the mark's tooltip keeps what it says
    }
    const double left = naturalLeft + moved->first * step;
    const double top = naturalTop + moved->second * step;
    occupied_.take(Box{left - pad, top - pad, left + width + pad, top + height + pad});
    // On a pale ground of its own, which covers nothing: its place is free.
    text << "<g class=\"label\"><rect x=\"" << num(left) << "\" y=\"" << num(top) << "\" width=\"" << num(width)
         << "\" height=\"" << num(height) << "\" fill=\"white\" fill-opacity=\"0.7\"/>";
    // Moved far from its mark, a line leads back to it.
    if (std::hypot(moved->first * step, moved->second * step) > 1.5 * height) {
        const double toX = std::clamp(tip.x, left, left + width);
        const double toY = std::clamp(tip.y, top, top + height);
        text << "<line x1=\"" << num(tip.x) << "\" y1=\"" << num(tip.y) << "\" x2=\"" << num(toX) << "\" y2=\""
             << num(toY) << "\" stroke=\"" << label.colour << "\" stroke-width=\"" << num(unit_)
             << "\" stroke-opacity=\"0.7\"/>";
        occupied_.takeSegment(tip.x, tip.y, toX, toY, unit_);
    }
    // Aligned on the side that faces the arrow: the room kept for a wide
    // font is left on the far side.
    const char* anchor = dx < 0 ? "end" : dx == 0 && !inPlace ? "middle" : "start";
    const double anchorX = dx < 0 ? left + width : dx == 0 && !inPlace ? left + width / 2 : left;
    text << "<text x=\"" << num(anchorX) << "\" y=\"" << num(top + firstBaseline) << "\" text-anchor=\"" << anchor
         << "\" fill=\"" << label.colour << "\">" << label.code << "</text><text x=\"" << num(anchorX) << "\" y=\""
         << num(top + secondBaseline) << "\" text-anchor=\"" << anchor << "\" font-size=\"" << num(detailFont)
         << "\" fill=\"" << label.colour << "\">" << label.detail << "</text></g>\n";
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
    placeLabels(true);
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

    // The legend: one sample of each mark with its meaning, and the colour
    // of every contact drawn with its id.
    struct ContactRow {
        std::int32_t firstId;
        const char* colour;
        std::string text;
    };
    std::vector<ContactRow> contactRows;
    for (const auto& [index, use] : colours_) {
        std::string ids;
        for (const std::int32_t id : use.ids) {
            ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        }
        contactRows.push_back(ContactRow{
            *use.ids.begin(), strokeColours[index],
            (use.ids.size() > 1 || use.more ? "contacts " : "contact ") + ids + (use.more ? ", \u2026" : "")});
    }
    std::sort(contactRows.begin(), contactRows.end(),
              [](const ContactRow& a, const ContactRow& b) { return a.firstId < b.firstId; });
    const double u = unit_;
    const double left = legend_.left;
    double y = legend_.top;
    const double row = legendRow * u;
    const std::size_t allRows = legendFixedRows + std::max<std::size_t>(contactRows.size(), 1);
    const std::size_t perColumn =
        (allRows + static_cast<std::size_t>(legendColumns_) - 1) / static_cast<std::size_t>(legendColumns_);
    const double rows = static_cast<double>(perColumn);
    out_ << "<g class=\"legend\">\n<rect x=\"" << num(left) << "\" y=\"" << num(y) << "\" width=\""
         << num(legend_.right - legend_.left) << "\" height=\"" << num((rows + 0.6) * row)
         << "\" fill=\"white\" stroke=\"#333\" stroke-width=\"" << num(u) << "\"/>\n";
    double textX = left + 70 * u;
    double markX = left + 15 * u;
    y += row;
    out_ << "<text x=\"" << num(markX) << "\" y=\"" << num(y) << "\" font-size=\"" << num(17 * u)
         << "\" font-weight=\"bold\">Legend</text>\n";
    std::size_t inColumn = 1;  // the title's row
    auto entry = [&](const std::string& mark, const std::string& meaning, const char* what = nullptr) {
        y += row;
        out_ << mark << "<text" << (what != nullptr ? std::string(" class=\"") + what + "\"" : std::string()) << " x=\""
             << num(textX) << "\" y=\"" << num(y + 5 * u) << "\">" << escaped(meaning) << "</text>\n";
        // A column full, the next starts level with the first's title; the
        // marks of its rows are made from where it stands.
        if (++inColumn == perColumn) {
            textX += legendColumnWidth * u;
            markX += legendColumnWidth * u;
            y = legend_.top;
            inColumn = 0;
        }
    };
    auto line = [&](const char* colour, double width, const std::string& extra = "") {
        return "<line x1=\"" + num(markX) + "\" y1=\"" + num(y + row) + "\" x2=\"" + num(markX + 40 * u) + "\" y2=\"" +
               num(y + row) + "\" stroke=\"" + colour + "\" stroke-width=\"" + num(width * u) + "\"" + extra + "/>";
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
    for (const ContactRow& contact : contactRows) {
        entry(line(contact.colour, 3, " class=\"contact\""), "path of " + contact.text, "contact");
    }
    if (contactRows.empty()) {
        entry("", "no contact was drawn");
    }
    entry("<circle cx=\"" + num(markX + 20 * u) + "\" cy=\"" + num(y + row) + "\" r=\"" + num(7 * u) + "\" fill=\"" +
              anyContactColour + "\"/>",
          "down: where a contact began");
    entry("<rect x=\"" + num(markX + 14 * u) + "\" y=\"" + num(y + row - 6 * u) + "\" width=\"" + num(12 * u) +
              "\" height=\"" + num(12 * u) + "\" fill=\"white\" stroke=\"" + anyContactColour + "\" stroke-width=\"" +
              num(2.5 * u) + "\"/>",
          "up: where it was lifted");
    for (const auto& [colour, meaning] :
         {std::pair<const char*, const char*>{beginColour, "begin, at the stroke's first sample"},
          {updateColour, "update, at the slice's last sample"},
          {endColour, "end, at the up"}}) {
        entry(line(colour, 4, std::string(" marker-end=\"url(#head") + (colour + 1) + ")\""), meaning);
    }
    entry("<circle cx=\"" + num(markX + 20 * u) + "\" cy=\"" + num(y + row) + "\" r=\"" + num(12 * u) +
              "\" fill=\"none\" stroke=\"" + endColour + "\" stroke-width=\"" + num(3 * u) + "\"/>",
          "GESTURE_IN_PLACE: no direction");
    entry(line("#555", 1.5, " stroke-dasharray=\"" + num(6 * u) + ' ' + num(4 * u) + "\""),
          "chord: samples mostly below it give _BELOW");
    entry("", "arrows: the direction the code names");
    entry("", "labels: the code; phase, speed, report");
    entry("", "hover over a mark for its details");
    out_ << "</g>\n</svg>\n";
    out_.close();
    if (!out_ || !marksRead) {
        throw std::runtime_error("writing " + path_ + " failed");
    }
}

}  // namespace replay
