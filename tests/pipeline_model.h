// A model of the whole pipeline, written on its own for the pipeline model
// test: fed the report bytes and ticks the library is sent, it says what the
// library must deliver, record by record and notification by notification.
//
// The model shares no code with the library: it decodes the report bytes,
// keeps the contact sets, places contacts on their monitors, hit-tests the
// window layout from the same table the desktop was built from, routes,
// tracks and classifies by itself. Where the library has a choice, the model
// takes the same one: a touch over a child control belongs to its top-level
// window; only whole slots inside a report are read; an up outside a gesture
// window still closes a stroke that window holds; a slice of duration 0 has
// speed 0.0; a vendor-0x0EEF report is told to be of the single-touch
// generation by its size of 6 bytes.
#pragma once

#include "devices/digitizer_info.h"
#include "platform/os.h"
#include "platform/sim/desktop.h"
#include "qxtouch.h"
#include "scenario/reports.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pipeline_model {

using scenario::Bytes;

// ------------------------------------------------------------ window layout

// A window as data. Top-level rectangles are in screen coordinates, those of
// child windows in their parent's client coordinates; the client rectangle is
// relative to the window's top-left corner (empty: the whole window). Later
// rows lie above earlier ones among their siblings, as the desktop stacks
// them in creation order.
struct WindowRow {
    const char* name;
    os::Rect rect;
    os::Rect client;
    bool visible;
    int parent;  // row index, -1 for a top-level window
    bool touches;
    bool gestures;
};

// On a virtual screen of two 1920 x 1080 monitors, one above the other: a
// framed touch window with a child button; a window for both roles lying
// over it; a gesture window with a child panel and an unregistered window
// covering part of it; on the lower monitor a framed touch window with a
// registered child field and a gesture window; a gesture-and-touch window
// across both monitors; a hidden touch window; and a window for both roles
// over the gesture window that is destroyed halfway through the run, still
// registered, and is then forgotten by the library.
const std::vector<WindowRow>& windowRows();

// The model's own geometry of the layout.
class Geometry {
public:
    explicit Geometry(const std::vector<WindowRow>& rows) : rows_(rows) {}

    // A destroyed window has no rectangle and is under no point.
    void destroy(int i) { destroyed_.insert(i); }

    os::Rect screenRect(int i) const;
    os::Point clientOrigin(int i) const;
    os::Rect clientScreenRect(int i) const;
    // The top-level window that owns the point: the topmost visible
    // top-level window containing it, then down through the visible children
    // under it while the point lies in the client area, then back up to the
    // root. -1 when no window is there.
    int ownerAt(os::Point p) const;
    int count() const { return static_cast<int>(rows_.size()); }

private:
    const std::vector<WindowRow>& rows_;
    std::set<int> destroyed_;
};

// ------------------------------------------------------------------- desks

struct Screen {
    os::Rect rect;
    std::int32_t orientation;
};

// Monitors, the registry, and where each digitizer of the kit lands.
struct Desk {
    const char* name;
    std::vector<sim::MonitorSpec> monitors;
    bool registryNames0EEF;                 // the Digimon key names the vendor-0x0EEF panel
    std::map<std::string, Screen> screens;  // by digitizer name
};

const std::vector<Desk>& desks();

// -------------------------------------------------------------------- model

template <typename Record>
struct Queued {
    Record record;
    int report;  // the report that produced it, for messages
};

using Track = std::vector<TouchPoint>;

// A stroke is a contact of one digitizer: (device handle, contact id), in
// that order, which is also the order a window's strokes are classified in.
using Stroke = std::pair<std::uint32_t, std::int32_t>;

struct GestureWindow {
    std::set<Stroke> open;
    std::deque<Queued<GestureEvent>> queue;
    std::map<Stroke, Track> tracks;
};

struct Post {
    std::uint32_t window;
    std::uint32_t message;
    bool operator==(const Post& o) const { return window == o.window && message == o.message; }
};

class Model {
public:
    Model(const std::vector<WindowRow>& rows, const std::vector<std::uint32_t>& handles);

    void addDigitizer(std::uint32_t device, DigitizerFamily family, Screen screen) {
        digitizers_[device] = Digitizer{family, screen, {}, 0};
    }

    // One report through the whole pipeline; the posts it makes, in order.
    std::vector<Post> report(std::uint32_t device, const Bytes& bytes, std::uint32_t tick, int index);

    // The windows that the last report's end took out of both tables.
    const std::vector<std::uint32_t>& forgotten() const { return forgotten_; }

    std::deque<Queued<TouchPoint>>& touches(std::uint32_t window) { return touchQueues_.at(window); }
    std::deque<Queued<GestureEvent>>& gestures(std::uint32_t window) { return gestureWindows_.at(window).queue; }
    void registerTouches(std::uint32_t window) { touchQueues_[window].clear(); }
    void registerGestures(std::uint32_t window) { gestureWindows_[window] = GestureWindow{}; }
    void destroy(std::uint32_t window) {
        geometry_.destroy(rowOf_.at(window));
        destroyed_.insert(window);
    }
    void unregister(std::uint32_t window) {
        touchQueues_.erase(window);
        gestureWindows_.erase(window);
    }

private:
    struct Digitizer {
        DigitizerFamily family;
        Screen screen;
        std::set<std::int32_t> active;
        int toCome;
    };

    // The contact in the window's client coordinates, limited to the
    // extents of its window rectangle; whether the contact lies over it.
    bool place(std::uint32_t window, const TouchPoint& contact, TouchPoint& placed) const;

    void route(const TouchPoint& contact, int index);

    void track(const TouchPoint& contact);

    // A destroyed window leaves both tables after a report in which a post
    // to it failed, and at a look at every entry, which comes with the
    // first report and then at most once a second.
    void forgetGone(const std::vector<Post>& posts, std::uint32_t tick);

    void classifyTracks(int index);

    Geometry geometry_;
    std::map<std::uint32_t, int> rowOf_;
    std::map<std::uint32_t, Digitizer> digitizers_;
    std::map<std::uint32_t, std::deque<Queued<TouchPoint>>> touchQueues_;
    std::map<std::uint32_t, GestureWindow> gestureWindows_;
    std::set<std::uint32_t> touchMarked_;
    std::set<std::uint32_t> gestureMarked_;
    std::set<std::uint32_t> destroyed_;
    std::vector<std::uint32_t> forgotten_;
    std::uint32_t lastSweep_ = 0;
    bool swept_ = false;
};

}  // namespace pipeline_model
