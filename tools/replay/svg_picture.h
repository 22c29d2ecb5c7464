// --svg: a picture of the replayed desktop, for reading instead of the
// numbers: monitors, windows and their client areas, every contact's path
// from down to up, every gesture event with an arrow for its direction, and
// a legend.
//
// Written as the replay goes: the desktop first, then each path as its stroke
// ends; the gesture marks wait in a temporary file so that they are drawn
// above every path. Only the points of strokes still under way are held.
#pragma once

#include "replay_session.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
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

    void touches(const CQXReplaySession& session, const ReportEffects& effects);
    void slices(const CQXReplaySession& session, const ReportEffects& effects);
    void gestures(const CQXReplaySession& session, const ReportEffects& effects);
    void writeStroke(const Stroke& stroke, bool ended, std::int32_t contactId);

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
};

}  // namespace replay
