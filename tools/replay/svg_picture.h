// --svg: a picture of the replayed desktop, for reading instead of the
// numbers: monitors, windows and their client areas, every contact's path
// from down to up, every gesture event with an arrow for its direction, and
// a legend that gives every contact's colour with its id.
//
// Written as the replay goes: the desktop first, then each path as its stroke
// ends; the gesture marks wait in a temporary file so that they are drawn
// above every path. Only the points of strokes still under way are held.
//
// Texts are placed where nothing else is drawn yet: a coarse grid over the
// picture remembers which cells hold a caption, a path, a mark or a label,
// so its size depends on the picture, never on the recording's length. A
// gesture's label (its code, phase, speed and report) moves away from its
// arrow when its natural place is taken, or lies nearer another gesture's
// mark than its own (mark_index.h), and is left out (the mark's tooltip keeps
// it) when no free place is near. A desktop 3,840 pixels wide or more has the
// legend below it.
#pragma once

#include "mark_index.h"
#include "replay_session.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace replay {

class CQXSvgPicture {
public:
    // Opens `path` and draws the desktop. Throws std::runtime_error when the
    // file cannot be written.
    CQXSvgPicture(const std::string& path, const recording::RecordedDesktop& desktop, const CQXReplaySession& session);
    ~CQXSvgPicture();
    CQXSvgPicture(const CQXSvgPicture&) = delete;
    CQXSvgPicture& operator=(const CQXSvgPicture&) = delete;

    void report(const CQXReplaySession& session, const ReportEffects& effects);
    // Draws the strokes still under way, the gesture marks and the legend, and
    // closes the file. Throws std::runtime_error when writing failed.
    void finish();

private:
    struct Point {
        std::int32_t x;
        std::int32_t y;
    };
    struct Stroke {
        std::vector<Point> points;
        std::size_t window = 0;  // where its last point landed
        bool fromDown = false;   // its first point is the contact's down
        std::size_t firstReport = 0;
        std::string label;
    };
    // A contact: the digitizer's device handle and the contact id; for paths
    // read from gesture slices, also the window, whose track it is.
    using TouchKey = std::pair<std::uint32_t, std::int32_t>;
    using SliceKey = std::tuple<std::size_t, std::uint32_t, std::int32_t>;

    struct Point2 {
        double x;
        double y;
    };
    // A rectangle of the picture, in its own coordinates.
    struct Box {
        double left;
        double top;
        double right;
        double bottom;
    };
    // Which cells of the picture hold something drawn.
    class CQXOccupancy {
    public:
        void reset(double left, double top, double width, double height, double cell);
        bool free(const Box& box) const;
        void take(const Box& box);
        void takeSegment(double x1, double y1, double x2, double y2, double halfWidth);

    private:
        bool cellRange(const Box& box, long& col0, long& row0, long& col1, long& row1) const;

        double left_ = 0;
        double top_ = 0;
        double cell_ = 1;
        long cols_ = 0;
        long rows_ = 0;
        std::vector<unsigned char> taken_;
    };
    // Up to a few ids per stroke colour, the smallest, for the legend.
    struct ColourUse {
        std::set<std::int32_t> ids;
        bool more = false;
    };

    // A gesture's label, until its contact is lifted.
    struct PendingLabel {
        std::int32_t contactId;
        Point2 tip;  // of its arrow, or the right of its ring
        GestureMark mark;
        int dx;      // the direction its code names
        int dy;
        const char* colour;
        std::string code;
        std::string detail;
    };

    void touches(const CQXReplaySession& session, const ReportEffects& effects);
    void slices(const CQXReplaySession& session, const ReportEffects& effects);
    void gestures(const CQXReplaySession& session, const ReportEffects& effects);
    void writeStroke(const Stroke& stroke, bool ended, std::int32_t contactId);
    void extend(Stroke& stroke, Point point);
    void placeLabels(bool all);
    void placeLabel(const PendingLabel& label, std::ostringstream& text);
    Box textBox(double x, double baseline, const std::string& text, double font) const;

    std::string path_;
    std::ofstream out_;
    std::FILE* marks_ = nullptr;  // the gesture layer, until finish()
    double unit_ = 1.0;           // a thousandth of the picture's larger side, about
    std::vector<Point> clientOrigins_;
    std::map<TouchKey, Stroke> touchStrokes_;
    std::map<SliceKey, Stroke> sliceStrokes_;
    std::set<TouchKey> touchedNow_;  // touch strokes that ended in this report
    std::size_t report_ = 0;
    bool finished_ = false;
    os::Rect legend_{0, 0, 0, 0};
    // Beside the desktop, one column; below a wide one, two.
    int legendColumns_ = 1;
    CQXMarkIndex markIndex_;
    std::uint64_t marksDrawn_ = 0;
    CQXOccupancy occupied_;
    std::vector<PendingLabel> pendingLabels_;
    std::map<std::size_t, ColourUse> colours_;  // by index into the stroke colours
};

}  // namespace replay
