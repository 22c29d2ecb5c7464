// The whole pipeline against a model written on its own: seeded random strokes
// of several digitizers go through the real input thread on the simulated
// desktop, and every record and every notification that the library delivers
// is compared with what the model, fed the same report bytes and ticks,
// says it must deliver.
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
#include "scenario/catalogue.h"
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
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
const std::vector<WindowRow>& windowRows() {
    static const std::vector<WindowRow> rows = {
        {"A", {100, 100, 700, 500}, {8, 31, 592, 392}, true, -1, true, false},
        {"Button", {20, 20, 220, 80}, {0, 0, 0, 0}, true, 0, false, false},
        {"B", {600, 300, 1100, 900}, {0, 0, 0, 0}, true, -1, true, true},
        {"G1", {1200, 100, 1800, 1000}, {4, 24, 596, 896}, true, -1, false, true},
        {"Panel", {50, 50, 250, 250}, {0, 0, 0, 0}, true, 3, false, false},
        {"Cover", {1300, 600, 1500, 800}, {0, 0, 0, 0}, true, -1, false, false},
        {"C", {200, 1200, 900, 2000}, {8, 31, 692, 792}, true, -1, true, false},
        {"Field", {10, 10, 110, 60}, {0, 0, 0, 0}, true, 6, true, false},
        {"G2", {1000, 1150, 1900, 2100}, {0, 20, 900, 950}, true, -1, false, true},
        {"G3", {800, 850, 1300, 1400}, {0, 0, 0, 0}, true, -1, true, true},
        {"Hidden", {0, 0, 300, 300}, {0, 0, 0, 0}, false, -1, true, false},
        {"Doomed", {1500, 300, 1900, 700}, {0, 0, 0, 0}, true, -1, true, true},
    };
    return rows;
}

bool inside(const os::Rect& r, os::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The model's own geometry of the layout.
class Geometry {
public:
    explicit Geometry(const std::vector<WindowRow>& rows) : rows_(rows) {}

    // A destroyed window has no rectangle and is under no point.
    void destroy(int i) { destroyed_.insert(i); }

    os::Rect screenRect(int i) const {
        const WindowRow& w = rows_[static_cast<std::size_t>(i)];
        if (destroyed_.count(i) != 0) return {0, 0, 0, 0};
        if (w.parent < 0) return w.rect;
        const os::Point origin = clientOrigin(w.parent);
        return {w.rect.left + origin.x, w.rect.top + origin.y, w.rect.right + origin.x, w.rect.bottom + origin.y};
    }
    os::Point clientOrigin(int i) const {
        const WindowRow& w = rows_[static_cast<std::size_t>(i)];
        const os::Rect r = screenRect(i);
        return {r.left + w.client.left, r.top + w.client.top};
    }
    os::Rect clientScreenRect(int i) const {
        const WindowRow& w = rows_[static_cast<std::size_t>(i)];
        const os::Rect r = screenRect(i);
        if (w.client.right <= w.client.left || w.client.bottom <= w.client.top) return r;
        return {r.left + w.client.left, r.top + w.client.top, r.left + w.client.right, r.top + w.client.bottom};
    }
    // The top-level window that owns the point: the topmost visible
    // top-level window containing it, then down through the visible children
    // under it while the point lies in the client area, then back up to the
    // root. -1 when no window is there.
    int ownerAt(os::Point p) const {
        int hit = -1;
        for (int i = count() - 1; i >= 0; --i) {
            const WindowRow& w = rows_[static_cast<std::size_t>(i)];
            if (w.parent < 0 && w.visible && destroyed_.count(i) == 0 && inside(screenRect(i), p)) {
                hit = i;
                break;
            }
        }
        while (hit >= 0 && inside(clientScreenRect(hit), p)) {
            int next = -1;
            for (int i = count() - 1; i >= 0; --i) {
                const WindowRow& w = rows_[static_cast<std::size_t>(i)];
                if (w.parent == hit && w.visible && inside(screenRect(i), p)) {
                    next = i;
                    break;
                }
            }
            if (next < 0) break;
            hit = next;
        }
        while (hit >= 0 && rows_[static_cast<std::size_t>(hit)].parent >= 0) hit = rows_[static_cast<std::size_t>(hit)].parent;
        return hit;
    }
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
    bool registryNames0EEF;  // the Digimon key names the vendor-0x0EEF panel
    std::map<std::string, Screen> screens;  // by digitizer name
};

using scenario::monitorSpec;

const os::Rect upper{0, 0, 1920, 1080};
const os::Rect lower{0, 1080, 1920, 2160};

const std::vector<Desk>& desks() {
    static const std::vector<Desk> all = {
        // The lower monitor's driver leaves the orientation field out: upright.
        {"stacked",
         {monitorSpec(L"\\\\.\\DISPLAY1", upper, true, os::dmdoDefault),
          monitorSpec(L"\\\\.\\DISPLAY2", lower, false, os::dmdo90, false)},
         false,
         {{"panel0EEF", {upper, 0}},
          {"panel0596", {upper, 0}},
          {"panel0596SecondScreen", {lower, 0}},
          {"panel0596Report16", {upper, 0}},
          {"panel0596Report19", {upper, 0}},
          {"panel0EEFReport6", {upper, 0}},
          {"panel0EEFSingleTouch", {upper, 0}}}},
        {"stackedTurned",
         {monitorSpec(L"\\\\.\\DISPLAY1", upper, true, os::dmdo90),
          monitorSpec(L"\\\\.\\DISPLAY2", lower, false, os::dmdo180)},
         true,
         {{"panel0EEF", {lower, 2}},
          {"panel0596", {upper, 1}},
          {"panel0596SecondScreen", {lower, 2}},
          {"panel0596Report16", {upper, 1}},
          {"panel0596Report19", {upper, 1}},
          {"panel0EEFReport6", {lower, 2}},
          {"panel0EEFSingleTouch", {lower, 2}}}},
        // Nothing lies at (0, 1080): the panel of the second screen goes to
        // the nearest monitor, the primary.
        {"leftOfPrimary",
         {monitorSpec(L"\\\\.\\DISPLAY1", upper, true, os::dmdo270),
          monitorSpec(L"\\\\.\\DISPLAY2", {-1280, 0, 0, 1024}, false, os::dmdoDefault)},
         false,
         {{"panel0EEF", {upper, 3}},
          {"panel0596", {upper, 3}},
          {"panel0596SecondScreen", {upper, 3}},
          {"panel0596Report16", {upper, 3}},
          {"panel0596Report19", {upper, 3}},
          {"panel0EEFReport6", {upper, 3}},
          {"panel0EEFSingleTouch", {upper, 3}}}},
    };
    return all;
}

// -------------------------------------------------------------------- model

constexpr std::int32_t stateDown = 1;
constexpr std::int32_t stateMove = 2;
constexpr std::int32_t stateUp = 4;

template <typename Record>
struct Queued {
    Record record;
    int report;  // the report that produced it, for messages
};

struct Slot {
    std::int32_t number;
    bool lifted;
    std::uint32_t rawX;
    std::uint32_t rawY;
};

std::uint32_t le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) + 256u * static_cast<std::uint32_t>(b[at + 1]);
}

// The slots a report yields and the full scale of its layout. `toCome` is
// the digitizer's hybrid frame: contacts its first report announced beyond
// what that report held, which reports with count 0 then carry.
std::vector<Slot> slotsOf(DigitizerFamily family, const Bytes& b, std::uint32_t& fullScale, int& toCome) {
    std::vector<Slot> slots;
    if (family == Family0EEF) {
        fullScale = 4095;
        // The single-touch generation: six bytes, one contact, no count, no
        // part in frames; a six-byte report of another id is its pen's.
        if (b.size() == 6) {
            if (b[0] == 4) {
                fullScale = 32767;
                slots.push_back(Slot{(b[1] >> 2) & 31, (b[1] & 1) == 0, le16(b, 2), le16(b, 4)});
            }
            return slots;
        }
        if (b.size() < 2) return slots;
        const int count = static_cast<std::int8_t>(b[1]);
        if (count < 0) {
            toCome = 0;
            return slots;
        }
        const int whole = static_cast<int>((b.size() - 2) / 10);
        const int wanted = count > 0 ? count : toCome;
        const int read = std::min(wanted, whole);
        toCome = wanted - read;
        for (int i = 0; i < read; ++i) {
            const std::size_t s = 2 + 10 * static_cast<std::size_t>(i);
            slots.push_back(Slot{b[s + 1], b[s] == 0, le16(b, s + 2), le16(b, s + 4)});
        }
        return slots;
    }
    if (family != Family0596 || b.size() < 62) return slots;
    std::size_t slotSize = 0;
    int held = 0;
    std::uint8_t lifted = 0;
    std::size_t yAt = 0;
    switch (b[0]) {
        case 16: slotSize = 6, held = 10, lifted = 4, yAt = 4, fullScale = 0x8000; break;
        case 19: slotSize = 10, held = 6, lifted = 4, yAt = 4, fullScale = 0x8000; break;
        case 22: slotSize = 15, held = 4, lifted = 2, yAt = 6, fullScale = 0x10000; break;
        default: return slots;
    }
    const int count = b[61];
    int read = 0;
    if (count == 0) {
        read = std::min(toCome, held);
        toCome -= read;
    } else {
        // Only report 19 fills as many slots as the count says.
        read = b[0] == 19 ? std::min(count, held) : held;
        toCome = std::max(count - read, 0);
    }
    for (int i = 0; i < read; ++i) {
        const std::size_t s = 1 + slotSize * static_cast<std::size_t>(i);
        if (b[s] == 0) continue;
        slots.push_back(Slot{b[s + 1], b[s] == lifted, le16(b, s + 2), le16(b, s + yAt)});
    }
    return slots;
}

os::Point toScreen(std::uint32_t fullScale, std::uint32_t rawX, std::uint32_t rawY, const Screen& screen) {
    const float scale = static_cast<float>(fullScale);
    const float fx = static_cast<float>(static_cast<double>(rawX) / static_cast<double>(scale));
    const float fy = static_cast<float>(static_cast<double>(rawY) / static_cast<double>(scale));
    const os::Rect& m = screen.rect;
    const auto dx = static_cast<std::int32_t>(static_cast<double>(m.right - m.left) * static_cast<double>(fx));
    const auto dy = static_cast<std::int32_t>(static_cast<double>(m.bottom - m.top) * static_cast<double>(fy));
    switch (screen.orientation) {
        case 0: return {m.left + dx, m.top + dy};
        case 1: return {m.left + dx, m.bottom - dy};
        case 2: return {m.right - dx, m.bottom - dy};
        case 3: return {m.right - dx, m.top + dy};
        default: return {0, 0};
    }
}

struct Classified {
    std::int32_t code;
    float value;
};

using Track = std::vector<TouchPoint>;

float perMillisecond(std::int64_t distance, std::uint32_t duration) {
    if (duration == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(distance) / static_cast<double>(duration));
}

std::int32_t diagonalCode(const Track& t, bool movedUp, bool movedRight) {
    const std::int64_t x0 = t.front().x, y0 = t.front().y, xN = t.back().x, yN = t.back().y;
    int below = 0;
    int onOrAbove = 0;
    for (const TouchPoint& s : t) {
        const std::int64_t lineY = y0 + ((s.x - x0) * (y0 - yN)) / (x0 - xN);
        if (s.y > lineY) {
            ++below;
        } else {
            ++onOrAbove;
        }
    }
    const bool bowed = below > onOrAbove;
    if (movedUp && movedRight) return bowed ? 10 : 6;
    if (movedUp) return bowed ? 12 : 7;
    if (movedRight) return bowed ? 8 : 11;
    return bowed ? 9 : 13;
}

Classified classify(const Track& t) {
    const TouchPoint& f = t.front();
    const TouchPoint& l = t.back();
    const std::int32_t dx = f.x - l.x;
    const std::int32_t dy = f.y - l.y;
    const std::int32_t adx = dx < 0 ? -dx : dx;
    const std::int32_t ady = dy < 0 ? -dy : dy;
    const std::uint32_t duration = l.tick - f.tick;
    const bool horizontal = adx > 10;
    bool movedLeft = horizontal && dx > 0;
    bool movedRight = horizontal && dx < 0;
    const bool vertical = ady > 10;
    const bool movedUp = vertical && dy > 0;
    if (vertical) {
        if (horizontal) {
            const double ratio = ady >= adx ? static_cast<double>(ady) / adx : static_cast<double>(adx) / ady;
            if (ratio > 7.0 && ady >= adx) {
                movedLeft = movedRight = false;
            } else if (ratio > 7.0) {
                return {movedRight ? 4 : 5, perMillisecond(adx, duration)};
            }
        }
        if (movedLeft || movedRight) {
            return {diagonalCode(t, movedUp, movedRight), perMillisecond(std::int64_t{adx} + ady, duration)};
        }
        return {movedUp ? 2 : 3, perMillisecond(ady, duration)};
    }
    if (horizontal) return {movedRight ? 4 : 5, perMillisecond(adx, duration)};
    for (const TouchPoint& s : t) {
        if (std::abs(f.x - s.x) > 10 || std::abs(f.y - s.y) > 10) return {1, 0.0f};
    }
    return {1, perMillisecond(adx, duration)};
}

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
    Model(const std::vector<WindowRow>& rows, const std::vector<std::uint32_t>& handles) : geometry_(rows) {
        for (int i = 0; i < geometry_.count(); ++i) {
            if (rows[static_cast<std::size_t>(i)].touches) touchQueues_[handles[static_cast<std::size_t>(i)]];
            if (rows[static_cast<std::size_t>(i)].gestures) gestureWindows_[handles[static_cast<std::size_t>(i)]];
        }
        for (int i = 0; i < geometry_.count(); ++i) rowOf_[handles[static_cast<std::size_t>(i)]] = i;
    }

    void addDigitizer(std::uint32_t device, DigitizerFamily family, Screen screen) {
        digitizers_[device] = Digitizer{family, screen, {}, 0};
    }

    // One report through the whole pipeline; the posts it makes, in order.
    std::vector<Post> report(std::uint32_t device, const Bytes& bytes, std::uint32_t tick, int index) {
        forgotten_.clear();
        auto d = digitizers_.find(device);
        if (d == digitizers_.end() || d->second.family == FamilyNone) return {};
        Digitizer& digitizer = d->second;
        std::uint32_t fullScale = 0;
        for (const Slot& slot : slotsOf(digitizer.family, bytes, fullScale, digitizer.toCome)) {
            TouchPoint contact{};
            contact.device = device;
            contact.contactId = slot.number + 1;
            contact.tick = tick;
            if (digitizer.active.count(contact.contactId) == 0) {
                contact.state = stateDown;
                digitizer.active.insert(contact.contactId);
            } else if (!slot.lifted) {
                contact.state = stateMove;
            } else {
                contact.state = stateUp;
                digitizer.active.erase(contact.contactId);
            }
            const os::Point p = toScreen(fullScale, slot.rawX, slot.rawY, digitizer.screen);
            contact.x = p.x;
            contact.y = p.y;
            route(contact, index);
            track(contact);
        }
        classifyTracks(index);
        std::vector<Post> posts;
        for (std::uint32_t w : touchMarked_) posts.push_back(Post{w, QXM_TOUCHDATA});
        for (std::uint32_t w : gestureMarked_) posts.push_back(Post{w, QXM_GESTUREDATA});
        touchMarked_.clear();
        gestureMarked_.clear();
        forgetGone(posts, tick);
        return posts;
    }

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
    bool place(std::uint32_t window, const TouchPoint& contact, TouchPoint& placed) const {
        const int row = rowOf_.at(window);
        const os::Rect r = geometry_.screenRect(row);
        const os::Point p{contact.x, contact.y};
        const bool over = geometry_.ownerAt(p) == row && inside(r, p);
        const os::Point origin = geometry_.clientOrigin(row);
        placed = contact;
        placed.x = std::clamp(p.x - origin.x, 0, r.right - r.left);
        placed.y = std::clamp(p.y - origin.y, 0, r.bottom - r.top);
        return over;
    }

    void route(const TouchPoint& contact, int index) {
        for (auto& [window, queue] : touchQueues_) {
            TouchPoint placed;
            if (place(window, contact, placed) || contact.state == stateUp) {
                touchMarked_.insert(window);
                queue.push_back({placed, index});
            }
        }
    }

    void track(const TouchPoint& contact) {
        const Stroke stroke{contact.device, contact.contactId};
        for (auto& [window, g] : gestureWindows_) {
            TouchPoint sample;
            if (place(window, contact, sample)) {
                Track& t = g.tracks[stroke];
                if (contact.state == stateDown) t.clear();
                t.push_back(sample);
            } else if (contact.state == stateUp) {
                const auto t = g.tracks.find(stroke);
                const bool holdsStroke = (t != g.tracks.end() && !t->second.empty()) || g.open.count(stroke) != 0;
                if (holdsStroke) g.tracks[stroke].push_back(sample);
            }
        }
    }

    // A destroyed window leaves both tables after a report in which a post
    // to it failed, and at a look at every entry, which comes with the
    // first report and then at most once a second.
    void forgetGone(const std::vector<Post>& posts, std::uint32_t tick) {
        std::set<std::uint32_t> gone;
        for (const Post& p : posts) {
            if (destroyed_.count(p.window) != 0) gone.insert(p.window);
        }
        if (!swept_ || tick - lastSweep_ >= 1000) {
            swept_ = true;
            lastSweep_ = tick;
            for (const auto& entry : touchQueues_) {
                if (destroyed_.count(entry.first) != 0) gone.insert(entry.first);
            }
            for (const auto& entry : gestureWindows_) {
                if (destroyed_.count(entry.first) != 0) gone.insert(entry.first);
            }
        }
        for (std::uint32_t w : gone) {
            if (touchQueues_.erase(w) + gestureWindows_.erase(w) != 0) forgotten_.push_back(w);
        }
    }

    void classifyTracks(int index) {
        for (auto& [window, g] : gestureWindows_) {
            bool emitted = false;
            for (auto it = g.tracks.begin(); it != g.tracks.end();) {
                const Track& t = it->second;
                const Stroke stroke = it->first;
                const std::int32_t id = stroke.second;
                if (t.empty()) {
                    ++it;
                    continue;
                }
                const TouchPoint& f = t.front();
                const TouchPoint& l = t.back();
                if ((l.state & stateUp) != 0) {
                    const Classified c = classify(t);
                    if (g.open.count(stroke) == 0)
                        g.queue.push_back({GestureEvent{f.x, f.y, id, GESTURE_BEGIN, c.code, 0.0f}, index});
                    g.queue.push_back({GestureEvent{l.x, l.y, id, GESTURE_END, c.code, c.value}, index});
                    g.open.erase(stroke);
                } else if (t.size() > 25) {
                    const Classified c = classify(t);
                    if (g.open.count(stroke) == 0) {
                        g.queue.push_back({GestureEvent{f.x, f.y, id, GESTURE_BEGIN, c.code, c.value}, index});
                        g.open.insert(stroke);
                    } else {
                        g.queue.push_back({GestureEvent{l.x, l.y, id, GESTURE_UPDATE, c.code, c.value}, index});
                    }
                } else {
                    ++it;
                    continue;
                }
                it = g.tracks.erase(it);
                emitted = true;
            }
            if (emitted) gestureMarked_.insert(window);
        }
    }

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

// --------------------------------------------------------------- strokes

class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    // Inclusive bounds.
    int between(int low, int high) {
        return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
    }
    bool chance(double p) { return static_cast<double>(engine_()) < p * 4294967296.0; }
    double real(double low, double high) {
        return low + (high - low) * (static_cast<double>(engine_()) / 4294967296.0);
    }

private:
    std::mt19937 engine_;
};

// A finger in the fractions of the digitizer's full scale; it moves with a
// velocity that bends by an acceleration, and lifts when its steps run out.
struct Finger {
    std::uint8_t number;
    double fx, fy, vx, vy, ax, ay;
    int steps;
    bool liftedFirst;  // its first slot says lifted (an inactive contact: a down)
};

struct Player {
    os::DeviceHandle device;
    std::string name;
    DigitizerFamily family;
    scenario::Layout layout;  // the one it sends
    std::vector<Finger> fingers;
    std::deque<Bytes> pending;  // the rest of a hybrid frame
};

bool isPanelLayout(scenario::Layout layout) {
    return layout == scenario::Layout::panel0596Id16 || layout == scenario::Layout::panel0596Id19 ||
           layout == scenario::Layout::panel0EEFId6 || layout == scenario::Layout::panel0EEFId4;
}

// The most fingers a player puts down at once: more than one report holds
// on the panels that send hybrid frames.
std::size_t mostFingers(const Player& player) {
    switch (player.layout) {
        case scenario::Layout::panel0596Id16: return 10;
        case scenario::Layout::panel0596Id19: return 14;
        case scenario::Layout::panel0EEFId6: return 12;
        case scenario::Layout::panel0EEFId4: return 1;
        default: return player.family == Family0596 ? 7 : 5;
    }
}

Finger newFinger(Random& random, std::uint8_t number) {
    Finger f{number, random.real(-0.02, 1.05), random.real(-0.02, 1.05), 0, 0, 0, 0, 0, random.chance(0.04)};
    switch (random.between(0, 6)) {
        case 0:  // a tap, maybe a trembling one
            f.steps = random.between(0, 3);
            f.vx = random.real(-0.002, 0.002);
            f.vy = random.real(-0.002, 0.002);
            break;
        case 1:  // a short flick
            f.steps = random.between(3, 20);
            f.vx = random.real(-0.03, 0.03);
            f.vy = random.real(-0.03, 0.03);
            break;
        case 2:  // a long stroke along one axis
            f.steps = random.between(26, 90);
            (random.chance(0.5) ? f.vx : f.vy) = random.real(-0.006, 0.006);
            break;
        case 3:  // a long bowed stroke
            f.steps = random.between(26, 90);
            f.vx = random.real(-0.006, 0.006);
            f.vy = random.real(-0.006, 0.006);
            f.ax = random.real(-0.0003, 0.0003);
            f.ay = random.real(-0.0003, 0.0003);
            break;
        case 4:  // out and back again
            f.steps = random.between(6, 40);
            f.vx = random.real(-0.01, 0.01);
            f.vy = random.real(-0.01, 0.01);
            f.ax = -2.0 * f.vx / f.steps;
            f.ay = -2.0 * f.vy / f.steps;
            break;
        case 5:  // a slow stroke that stays long enough in one window for updates
            f.steps = random.between(52, 160);
            f.vx = random.real(-0.002, 0.002);
            f.vy = random.real(-0.002, 0.002);
            f.ax = random.real(-0.00003, 0.00003);
            f.ay = random.real(-0.00003, 0.00003);
            break;
        default:  // a wandering diagonal
            f.steps = random.between(8, 60);
            f.vx = random.real(-0.01, 0.01);
            f.vy = random.real(-0.01, 0.01);
            f.ax = random.real(-0.0003, 0.0003);
            f.ay = random.real(-0.0003, 0.0003);
            break;
    }
    return f;
}

std::uint16_t rawOf(double fraction, std::uint32_t fullScale) {
    const double raw = fraction * fullScale;
    return static_cast<std::uint16_t>(std::clamp(raw, 0.0, 65535.0));
}

// A slot the generator places, before it becomes bytes.
struct Placed {
    std::uint8_t number;
    bool touching;
    double fx, fy;
    bool empty;  // a family-0x0596 slot whose status is 0
};

// The slots of one report of the player: each finger moves on or lifts.
std::vector<Placed> nextSlots(Random& random, Player& player) {
    const bool family0596 = player.family == Family0596;
    const std::size_t most = mostFingers(player);
    if (player.fingers.size() < most && random.chance(player.fingers.empty() ? 0.7 : 0.15)) {
        std::set<std::uint8_t> used;
        for (const Finger& f : player.fingers) used.insert(f.number);
        std::uint8_t number = 0;
        do {
            if (player.layout == scenario::Layout::panel0596Id19) {
                number = static_cast<std::uint8_t>(random.chance(0.1) ? random.between(14, 59) : random.between(0, 13));
            } else if (isPanelLayout(player.layout)) {
                number = static_cast<std::uint8_t>(random.between(0, player.layout == scenario::Layout::panel0EEFId4 ? 31 : 11));
            } else if (family0596) {
                // Now and then a number above five, as panels that number
                // ten fingers or sixty send them.
                number = static_cast<std::uint8_t>(random.chance(0.05) ? random.between(6, 59) : random.between(0, 5));
            } else {
                number = static_cast<std::uint8_t>(random.chance(0.05) ? 255 : random.between(0, 7));
            }
        } while (used.count(number) != 0);
        player.fingers.push_back(newFinger(random, number));
    }
    std::vector<Placed> slots;
    for (auto it = player.fingers.begin(); it != player.fingers.end();) {
        Finger& f = *it;
        // A finger that misses a report: no up, it stays down.
        if (random.chance(0.04)) {
            ++it;
            continue;
        }
        if (f.steps <= 0) {
            slots.push_back(Placed{f.number, false, f.fx, f.fy, false});
            it = player.fingers.erase(it);
            continue;
        }
        slots.push_back(Placed{f.number, !f.liftedFirst, f.fx, f.fy, false});
        f.liftedFirst = false;
        f.fx += f.vx + random.real(-0.0008, 0.0008);
        f.fy += f.vy + random.real(-0.0008, 0.0008);
        f.vx += f.ax;
        f.vy += f.ay;
        --f.steps;
        ++it;
    }
    // A lifted slot of any number: a down when that contact is not down, so
    // far as the library knows, an up when it is.
    if (random.chance(0.02)) {
        slots.push_back(Placed{static_cast<std::uint8_t>(random.between(0, family0596 ? 5 : 9)), false,
                               random.real(0.0, 1.0), random.real(0.0, 1.0), false});
    }
    if (slots.size() > 1 && random.chance(0.1)) std::swap(slots.front(), slots.back());
    return slots;
}

Bytes bytes0EEF(Random& random, const std::vector<Placed>& slots) {
    std::vector<scenario::Contact> contacts;
    for (const Placed& s : slots) contacts.push_back({s.number, s.touching, rawOf(s.fx, 4095), rawOf(s.fy, 4095)});
    Bytes b = scenario::encodeReport0EEF(contacts);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Any tip value but 0 says touching.
        if (slots[i].touching && random.chance(0.2)) b[2 + 10 * i] = static_cast<std::uint8_t>(random.between(2, 255));
    }
    switch (random.between(0, 39)) {
        case 0: b[1] = static_cast<std::uint8_t>(b[1] | 0x80); break;  // a negative count
        case 1: b[1] = 0; break;
        case 2:  // a count beyond the bytes
            b[1] = static_cast<std::uint8_t>(b[1] + random.between(1, 3));
            break;
        case 3:  // the last slot cut short
            if (b.size() > 2) b.resize(b.size() - static_cast<std::size_t>(random.between(1, 9)));
            break;
        case 4:  // more slots than the count says
            if (b[1] > 0) b[1] = static_cast<std::uint8_t>(b[1] - 1);
            break;
        default: break;
    }
    return b;
}

// A real panel's reports for one moment: a hybrid frame where the fingers
// do not fit one report, with what panels and buses do now and then.
std::vector<Bytes> panelReports(Random& random, scenario::Layout layout, const std::vector<Placed>& slots) {
    const std::uint32_t fullScale = scenario::layoutInfo(layout).fullScale;
    std::vector<scenario::Contact> contacts;
    for (const Placed& s : slots) contacts.push_back({s.number, s.touching, rawOf(s.fx, fullScale), rawOf(s.fy, fullScale)});
    std::vector<Bytes> reports;
    if (layout == scenario::Layout::panel0EEFId4) {
        for (const scenario::Contact& c : contacts) {
            Bytes b = scenario::encodeReport(layout, {c});
            if (!c.touching && random.chance(0.5)) b[1] = static_cast<std::uint8_t>(b[1] | 0x02);  // lifted, in range
            if (random.chance(0.05)) b[1] = static_cast<std::uint8_t>(b[1] & 0x7F);              // no confidence
            reports.push_back(b);
        }
        // The pen's report, or one of another id in the same size.
        if (reports.empty() || random.chance(0.1)) {
            const auto id = static_cast<std::uint8_t>(random.chance(0.8) ? 2 : random.between(0, 255));
            reports.push_back(scenario::encodeSingleTouch(id, static_cast<std::uint8_t>(random.between(0, 255)),
                                                          rawOf(random.real(0, 1), 32767), rawOf(random.real(0, 1), 32767)));
        }
        return reports;
    }
    reports = scenario::encodeFrame(layout, contacts);
    const bool family0596 = layout == scenario::Layout::panel0596Id16 || layout == scenario::Layout::panel0596Id19;
    const std::size_t countAt = family0596 ? 61 : 1;
    switch (random.between(0, 24)) {
        case 0:  // the last follow-up never comes
            if (reports.size() > 1) reports.pop_back();
            break;
        case 1:  // a follow-up lost on the way
            if (reports.size() > 2) reports.erase(reports.begin() + 1);
            break;
        case 2:  // a count that disagrees with the fingers sent
            reports.front()[countAt] = static_cast<std::uint8_t>(random.between(1, family0596 ? 70 : 20));
            break;
        case 3:  // a negative count, which ends a frame of vendor 0x0EEF
            if (!family0596) reports[static_cast<std::size_t>(random.between(0, static_cast<int>(reports.size()) - 1))][1] |= 0x80;
            break;
        case 4: {  // a report of no layout in the middle: another id, or one too short
            Bytes stray = family0596 ? Bytes(62, 0x11) : Bytes{0x06};
            reports.insert(reports.begin() + random.between(0, static_cast<int>(reports.size())), stray);
            break;
        }
        case 5:  // a follow-up whose slots include empty ones
            if (family0596 && reports.size() > 1) reports.back()[1] = 0;
            break;
        default: break;
    }
    return reports;
}

Bytes bytes0596(Random& random, std::vector<Placed> slots) {
    // A layout with room for the slots when one has it.
    std::uint8_t id = 16;
    const int pick = random.between(0, 2);
    if (pick == 1 && slots.size() <= 6) id = 19;
    if (pick == 2 && slots.size() <= 4) id = 22;
    const std::size_t capacity = id == 16 ? 10 : id == 19 ? 6 : 4;
    if (id != 19) {
        // Empty slots between the contacts.
        while (slots.size() < capacity && random.chance(0.25)) {
            const auto at = static_cast<std::size_t>(random.between(0, static_cast<int>(slots.size())));
            slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at), Placed{0, true, 0.0, 0.0, true});
        }
    }
    if (slots.size() > capacity) slots.resize(capacity);
    const std::uint32_t fullScale = id == 22 ? 0x10000 : 0x8000;
    const std::size_t slotSize = id == 16 ? 6 : id == 19 ? 10 : 15;
    const std::uint8_t liftedStatus = id == 22 ? 2 : 4;
    std::vector<scenario::Contact> contacts;
    for (const Placed& s : slots) contacts.push_back({s.number, s.touching, rawOf(s.fx, fullScale), rawOf(s.fy, fullScale)});
    int count = -1;
    if (id == 19 && random.chance(0.1)) count = random.between(7, 12);
    if (id != 19 && !slots.empty() && random.chance(0.2)) count = random.between(1, 255);
    Bytes b = scenario::encodeReport0596(id, contacts, count);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::size_t at = 1 + slotSize * i;
        if (slots[i].empty) {
            b[at] = 0;
        } else if (slots[i].touching && random.chance(0.3)) {
            // Any status but 0 and the lifted one says touching.
            std::uint8_t status = 0;
            do {
                status = static_cast<std::uint8_t>(random.between(1, 255));
            } while (status == liftedStatus);
            b[at] = status;
        }
    }
    switch (random.between(0, 49)) {
        case 0: b[0] = static_cast<std::uint8_t>(random.chance(0.5) ? 17 : 0); break;  // an id of no layout
        case 1: b[61] = 0; break;
        case 2: b.resize(static_cast<std::size_t>(random.between(2, 61))); break;  // too short to read
        case 3: b.resize(b.size() + static_cast<std::size_t>(random.between(1, 8)), 0xEE); break;
        case 4:  // report 19 saying fewer contacts than it carries
            if (id == 19 && b[61] > 1) b[61] = static_cast<std::uint8_t>(b[61] - 1);
            break;
        default: break;
    }
    return b;
}

// ----------------------------------------------------------------- the run

std::string describe(const TouchPoint& t) {
    char text[128];
    std::snprintf(text, sizeof(text), "{x %d y %d device %#x id %d state %d tick %u}", t.x, t.y, t.device, t.contactId,
                  t.state, t.tick);
    return text;
}

std::string describe(const GestureEvent& g) {
    char text[128];
    std::snprintf(text, sizeof(text), "{x %d y %d id %d phase %d code %d speed %.9g}", g.x, g.y, g.contactId, g.phase,
                  g.code, static_cast<double>(g.speed));
    return text;
}

bool same(const TouchPoint& a, const TouchPoint& b) {
    return a.x == b.x && a.y == b.y && a.device == b.device && a.contactId == b.contactId && a.state == b.state &&
           a.tick == b.tick;
}

bool same(const GestureEvent& a, const GestureEvent& b) {
    std::uint32_t bitsA = 0;
    std::uint32_t bitsB = 0;
    std::memcpy(&bitsA, &a.speed, sizeof(bitsA));
    std::memcpy(&bitsB, &b.speed, sizeof(bitsB));
    return a.x == b.x && a.y == b.y && a.contactId == b.contactId && a.phase == b.phase && a.code == b.code &&
           bitsA == bitsB;
}

struct RunCase {
    const char* desk;
    std::uint32_t seed;
    std::uint32_t firstTick;
    int reports;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.desk << " seed " << c.seed; }

class PipelineModelTest : public DesktopTest, public ::testing::WithParamInterface<RunCase> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        const RunCase& run = GetParam();
        for (const Desk& d : desks()) {
            if (std::string(d.name) == run.desk) desk = &d;
        }
        ASSERT_NE(desk, nullptr);
        for (const sim::MonitorSpec& m : desk->monitors) desktop.addMonitor(m);

        const std::vector<WindowRow>& rows = windowRows();
        for (const WindowRow& row : rows) {
            sim::WindowSpec spec;
            spec.style = (row.visible ? os::wsVisible : 0u) | (row.parent >= 0 ? os::wsChild : 0u);
            spec.rect = row.rect;
            spec.client = row.client;
            spec.parent = row.parent >= 0 ? windows[static_cast<std::size_t>(row.parent)] : os::nullWindow;
            windows.push_back(desktop.createWindow(spec));
            ASSERT_NE(windows.back(), os::nullWindow) << row.name;
            handles.push_back(os::handleValue(windows.back()));
        }
        model = std::make_unique<Model>(rows, handles);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].touches) qxTouchRegisterWindow(qxWindow(windows[i]), false);
            if (rows[i].gestures) qxTouchRegisterWindow(qxWindow(windows[i]), true);
        }

        for (const scenario::Digitizer& d : scenario::catalogue()) {
            const os::DeviceHandle device = desktop.plugDevice(d.device);
            players.push_back(Player{device, d.name, d.family,
                                     d.layouts.empty() ? scenario::Layout::report0EEF : d.layouts.front(), {}, {}});
            const auto screen = desk->screens.find(d.name);
            model->addDigitizer(os::handleValue(device), d.family,
                                screen != desk->screens.end() ? screen->second : Screen{{0, 0, 0, 0}, 0});
            if (desk->registryNames0EEF && d.family == Family0EEF) {
                std::string path = d.device.name;
                path = path.substr(path.find("HID"));
                desktop.setRegistryString(os::hkeyLocalMachine, L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon",
                                          L"1 " + std::wstring(path.begin(), path.end()), L"");
            }
        }
        startLibrary();
        desktop.clearPostedMessages();
    }

    std::string nameOf(std::uint32_t window) const {
        for (std::size_t i = 0; i < handles.size(); ++i) {
            if (handles[i] == window) return windowRows()[i].name;
        }
        char text[16];
        std::snprintf(text, sizeof(text), "%#x", window);
        return text;
    }

    void disagree(const std::string& what) {
        ++disagreements;
        if (disagreements <= 12) ADD_FAILURE() << GetParam().desk << " seed " << GetParam().seed << ": " << what;
    }

    std::string reportText(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= log.size()) return "";
        return "\n  report " + std::to_string(index) + ": " + log[static_cast<std::size_t>(index)];
    }

    // Fetches up to `maximum` touches of the window through the exported
    // function and compares them with the model's oldest ones.
    void compareTouches(std::size_t row, std::uint32_t maximum) {
        auto& expected = model->touches(handles[row]);
        const std::uint32_t count = qxTouchGetTouchCount(qxWindow(windows[row]));
        if (count != expected.size()) {
            disagree(std::string(windowRows()[row].name) + ": " + std::to_string(count) + " touches queued, the model has " +
                     std::to_string(expected.size()) +
                     (expected.empty() ? "" : reportText(expected.back().report)));
        }
        std::vector<TouchPoint> got(std::max<std::size_t>(count, 1) + 4);
        const std::uint32_t n = qxTouchGetTouches(qxWindow(windows[row]), got.data(), std::min(maximum, count));
        for (std::uint32_t i = 0; i < n; ++i) {
            if (expected.empty()) {
                disagree(std::string(windowRows()[row].name) + ": touch " + describe(got[i]) + " that the model has not");
                continue;
            }
            const Queued<TouchPoint> e = expected.front();
            expected.pop_front();
            if (!same(got[i], e.record)) {
                disagree(std::string(windowRows()[row].name) + ": touch " + describe(got[i]) + ", the model says " +
                         describe(e.record) + reportText(e.report));
            }
        }
        // After a fetch of everything the model's queue is empty too, so
        // that one disagreement is not reported again and again.
        if (n == count) expected.clear();
    }

    void compareGestures(std::size_t row, std::uint32_t maximum) {
        auto& expected = model->gestures(handles[row]);
        const std::uint32_t count = qxTouchGetGestureCount(qxWindow(windows[row]));
        if (count != expected.size()) {
            disagree(std::string(windowRows()[row].name) + ": " + std::to_string(count) +
                     " gestures queued, the model has " + std::to_string(expected.size()) +
                     (expected.empty() ? "" : reportText(expected.back().report)));
        }
        std::vector<GestureEvent> got(std::max<std::size_t>(count, 1) + 4);
        const std::uint32_t n = qxTouchGetGestures(qxWindow(windows[row]), got.data(), std::min(maximum, count));
        for (std::uint32_t i = 0; i < n; ++i) {
            if (expected.empty()) {
                disagree(std::string(windowRows()[row].name) + ": gesture " + describe(got[i]) + " that the model has not");
                continue;
            }
            const Queued<GestureEvent> e = expected.front();
            expected.pop_front();
            if (!same(got[i], e.record)) {
                disagree(std::string(windowRows()[row].name) + ": gesture " + describe(got[i]) + ", the model says " +
                         describe(e.record) + reportText(e.report));
            }
        }
        if (n == count) expected.clear();
    }

    void compareEverything() {
        for (std::size_t row = 0; row < windowRows().size(); ++row) {
            // Asking an unregistered window's count would register it.
            if (unregistered.count(row) != 0) continue;
            if (windowRows()[row].touches) compareTouches(row, 0xFFFFFFFFu);
            if (windowRows()[row].gestures) compareGestures(row, 0xFFFFFFFFu);
        }
    }

    // What a client might do between two reports.
    void clientTurn(Random& random) {
        const std::size_t row = static_cast<std::size_t>(random.between(0, static_cast<int>(windowRows().size()) - 1));
        const WindowRow& w = windowRows()[row];
        const bool gestures = w.gestures && (!w.touches || random.chance(0.5));
        if (!w.touches && !w.gestures) return;
        const QXWindow window = qxWindow(windows[row]);
        const int action = random.between(0, 99);
        if (unregistered.count(row) != 0) {
            if (action < 50) {
                if (w.touches) qxTouchRegisterWindow(window, false);
                if (w.gestures) qxTouchRegisterWindow(window, true);
                if (w.touches) model->registerTouches(handles[row]);
                if (w.gestures) model->registerGestures(handles[row]);
                unregistered.erase(row);
            }
            return;
        }
        if (action < 25) {
            compareEverything();
        } else if (action < 40) {
            const auto maximum = static_cast<std::uint32_t>(random.between(0, 4));
            gestures ? compareGestures(row, maximum) : compareTouches(row, maximum);
        } else if (action < 43) {
            if (gestures) {
                qxTouchDefGestureProc(window);
                model->gestures(handles[row]).clear();
            } else {
                qxTouchDefTouchProc(window);
                model->touches(handles[row]).clear();
            }
        } else if (action < 44) {
            qxTouchRegisterWindow(window, gestures);
            gestures ? model->registerGestures(handles[row]) : model->registerTouches(handles[row]);
        } else if (action < 45) {
            qxTouchUnregisterWindow(window);
            model->unregister(handles[row]);
            unregistered.insert(row);
        }
    }

    void sendOne(Random& random, Player& player, std::uint32_t tick, int index) {
        Bytes bytes;
        // The rest of a frame, unless a new frame cuts in before it ends.
        if (!player.pending.empty() && random.chance(0.92)) {
            bytes = player.pending.front();
            player.pending.pop_front();
        } else if (isPanelLayout(player.layout)) {
            const std::vector<Bytes> reports = panelReports(random, player.layout, nextSlots(random, player));
            bytes = reports.front();
            player.pending.assign(reports.begin() + 1, reports.end());
        } else if (player.family == Family0EEF) {
            bytes = bytes0EEF(random, nextSlots(random, player));
        } else if (player.family == Family0596) {
            bytes = bytes0596(random, nextSlots(random, player));
        } else {
            bytes = scenario::encodeReport0EEF({{0, true, 0x0400, 0x0400}});
        }
        log.push_back(player.name + " tick " + std::to_string(tick) + ": " + scenario::hexOf(bytes));
        const std::vector<Post> expected = model->report(os::handleValue(player.device), bytes, tick, index);
        // A window forgotten is as good as unregistered: asking its count
        // would register it again.
        for (std::uint32_t w : model->forgotten()) {
            for (std::size_t row = 0; row < handles.size(); ++row) {
                if (handles[row] == w) unregistered.insert(row);
            }
        }
        desktop.setTickCount(tick);
        ASSERT_TRUE(desktop.sendReport(player.device, bytes));
        ASSERT_TRUE(desktop.waitUntilIdle());
        std::vector<Post> posted;
        for (const sim::PostedMessage& m : desktop.postedMessages()) {
            if (m.wParam != 0 || m.lParam != 0) disagree("a post with parameters" + reportText(index));
            posted.push_back(Post{os::handleValue(m.window), m.message});
        }
        desktop.clearPostedMessages();
        if (posted != expected) {
            const auto text = [this](const std::vector<Post>& posts) {
                std::string s;
                for (const Post& p : posts) s += " " + nameOf(p.window) + (p.message == QXM_TOUCHDATA ? ":touch" : p.message == QXM_GESTUREDATA ? ":gesture" : ":other");
                return s.empty() ? std::string(" nothing") : s;
            };
            disagree("posted" + text(posted) + ", the model says" + text(expected) + reportText(index));
        }
    }

    const Desk* desk = nullptr;
    std::vector<os::WindowHandle> windows;
    std::vector<std::uint32_t> handles;
    std::unique_ptr<Model> model;
    std::vector<Player> players;
    std::vector<std::string> log;
    std::set<std::size_t> unregistered;  // rows
    int disagreements = 0;
};

TEST_P(PipelineModelTest, LibraryDeliversWhatTheModelSays) {
    const RunCase& run = GetParam();
    Random random(run.seed);
    std::uint32_t tick = run.firstTick;
    std::size_t current = 0;
    for (int index = 0; index < run.reports; ++index) {
        // A digitizer tends to go on sending for a while, so that long
        // strokes grow; the other vendor's panel speaks up now and then.
        if (random.chance(0.15)) current = static_cast<std::size_t>(random.between(0, static_cast<int>(players.size()) - 1));
        if (players[current].family == FamilyNone && random.chance(0.7)) {
            current = static_cast<std::size_t>(random.between(0, static_cast<int>(players.size()) - 1));
        }
        // Some reports arrive within the same millisecond.
        tick += random.chance(0.1) ? 0u : static_cast<std::uint32_t>(random.between(1, 16));
        if (index == run.reports / 2) {
            const std::size_t doomed = windowRows().size() - 1;
            ASSERT_TRUE(os::destroyWindow(windows[doomed]));
            model->destroy(handles[doomed]);
        }
        sendOne(random, players[current], tick, index);
        if (HasFatalFailure()) return;
        if (random.chance(0.3)) clientTurn(random);
    }
    compareEverything();
    EXPECT_EQ(disagreements, 0) << "disagreements in all (the first 12 are shown)";
}

const RunCase runs[] = {
    {"stacked", 1, 1000, 1500},
    {"stacked", 2, 5000, 1500},
    {"stacked", 20240611, 0xFFFFFF00u, 1500},  // the tick counter wraps during the run
    {"stackedTurned", 3, 1000, 1500},
    {"stackedTurned", 0xC0FFEE, 0xFFFFF000u, 1500},
    {"stackedTurned", 97, 123456, 1500},
    {"leftOfPrimary", 4, 1000, 1500},
    {"leftOfPrimary", 31337, 0xFFFFFFF0u, 1500},
    {"stacked", 8086, 40000, 1500},
    {"stackedTurned", 65521, 0x7FFFFFFFu, 1500},
    {"leftOfPrimary", 271828, 99, 1500},
    {"stacked", 314159, 0xFFFFFFFEu, 1500},
};

INSTANTIATE_TEST_SUITE_P(Seeds, PipelineModelTest, ::testing::ValuesIn(runs),
                         [](const ::testing::TestParamInfo<RunCase>& tested) {
                             return std::string(tested.param.desk) + "_" + std::to_string(tested.param.seed);
                         });

}  // namespace
