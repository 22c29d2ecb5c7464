/*
 * Turns raw digitizer reports into the touch records, gesture records and window posts expected
 * from them, and holds the window table and monitor layouts this is computed on. Model::report
 * drives the work: slotsOf decodes the bytes, toScreen maps a contact to screen pixels, route and
 * track store it per window through place, then classifyTracks turns finished or long tracks into
 * gesture events. State lasts between reports in the digitizers' active contacts and toCome, and
 * in the per-window queues, tracks and open strokes. Reports must therefore be fed in the order
 * they were sent, with their ticks.
 */
#include "pipeline_model.h"

#include "scenario/catalogue.h"

#include <algorithm>
#include <cstdlib>

namespace pipeline_model {

namespace {

// Right and bottom edges are excluded, so adjoining rectangles never share a point: y = 1080 lies
// in `lower`, not in `upper`. An empty rectangle contains nothing.
bool inside(const os::Rect& r, os::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

using scenario::monitorSpec;

const os::Rect upper{0, 0, 1920, 1080};
const os::Rect lower{0, 1080, 1920, 2160};

constexpr std::int32_t stateDown = 1;
constexpr std::int32_t stateMove = 2;
constexpr std::int32_t stateUp = 4;

struct Slot {
    std::int32_t number;
    bool lifted;
    std::uint32_t rawX;
    std::uint32_t rawY;
};

// Low byte first: bytes 0x34, 0x12 give 0x1234. The caller must have checked that at + 1 is within
// the report.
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
                // Bit 0 of byte 1 says touching, and bits 2 to 6 hold the contact number: 0x0D is
                // contact 3, touching.
                slots.push_back(Slot{(b[1] >> 2) & 31, (b[1] & 1) == 0, le16(b, 2), le16(b, 4)});
            }
            return slots;
        }
        // Not even one slot: the frame is left as it was.
        if (b.size() < 12) return slots;
        // Read as signed, so a byte of 0x80 or more is negative and ends the frame: 0x83 becomes
        // -125.
        const int count = static_cast<std::int8_t>(b[1]);
        if (count < 0) {
            toCome = 0;
            return slots;
        }
        // Rounds down, so a slot cut short is never read: 35 bytes hold 3 whole slots.
        const int whole = static_cast<int>((b.size() - 2) / 10);
        // A positive count starts a new frame and replaces whatever was still to come. With 62
        // bytes and count 12, 6 slots are read and 6 remain; a following report with count 0 then
        // reads those.
        const int wanted = count > 0 ? count : toCome;
        const int read = std::min(wanted, whole);
        toCome = wanted - read;
        for (int i = 0; i < read; ++i) {
            const std::size_t s = 2 + 10 * static_cast<std::size_t>(i);
            slots.push_back(Slot{b[s + 1], b[s] == 0, le16(b, s + 2), le16(b, s + 4)});
        }
        return slots;
    }
    // The count sits in byte 61, so a shorter report can't be read at all. It leaves toCome
    // unchanged, and the frame can go on with the next report.
    if (family != Family0596 || b.size() < 62) return slots;
    std::size_t slotSize = 0;
    int held = 0;
    std::uint8_t lifted = 0;
    std::size_t yAt = 0;
    // In all three layouts the slots fill bytes 1 to 60 (6 x 10, 10 x 6, 15 x 4), just before the
    // count. With 62 bytes present, no slot read can run past the end.
    switch (b[0]) {
        case 16: slotSize = 6, held = 10, lifted = 4, yAt = 4, fullScale = 0x8000; break;
        case 19: slotSize = 10, held = 6, lifted = 4, yAt = 4, fullScale = 0x8000; break;
        case 22: slotSize = 15, held = 4, lifted = 2, yAt = 6, fullScale = 0x10000; break;
        default: return slots;
    }
    const int count = b[61];
    int read = 0;
    if (count == 0) {
        // Follow-up reports take no more than the frame still owes, so leftover slots at the end
        // of the last one are not read as contacts.
        read = std::min(toCome, held);
        toCome -= read;
    } else {
        // Only report 19 fills as many slots as the count says.
        read = b[0] == 19 ? std::min(count, held) : held;
        // Report 19 with count 14 reads 6 and leaves 8; two follow-ups then read 6 and 2. Report
        // 16 with count 3 reads all 10 slots, and the max keeps the remainder at 0 instead of -7.
        toCome = std::max(count - read, 0);
    }
    for (int i = 0; i < read; ++i) {
        const std::size_t s = 1 + slotSize * static_cast<std::size_t>(i);
        // Status 0 marks an empty slot. It gives no contact but has already been counted in
        // `read`, so it uses up part of toCome.
        if (b[s] == 0) continue;
        slots.push_back(Slot{b[s + 1], b[s] == lifted, le16(b, s + 2), le16(b, s + yAt)});
    }
    return slots;
}

// The quotient is narrowed to float before the multiplication and the product is cut toward zero,
// so a change of precision or rounding can move a result by a pixel. Raw 2048 of 4095 on a width
// of 1920 gives 960.23, hence 960. Orientation 1 mirrors y, 3 mirrors x and 2 mirrors both.
os::Point toScreen(std::uint32_t fullScale, std::uint32_t rawX, std::uint32_t rawY, const Screen& screen) {
    const float scale = static_cast<float>(fullScale);
    const float fx = static_cast<float>(static_cast<double>(rawX) / static_cast<double>(scale));
    const float fy = static_cast<float>(static_cast<double>(rawY) / static_cast<double>(scale));
    const os::Rect& m = screen.rect;
    const auto dx = static_cast<std::int32_t>(static_cast<double>(m.right - m.left) * static_cast<double>(fx));
    const auto dy = static_cast<std::int32_t>(static_cast<double>(m.bottom - m.top) * static_cast<double>(fy));
    os::Point p{0, 0};
    switch (screen.orientation) {
        case 0: p = {m.left + dx, m.top + dy}; break;
        case 1: p = {m.left + dx, m.bottom - dy}; break;
        case 2: p = {m.right - dx, m.bottom - dy}; break;
        case 3: p = {m.right - dx, m.top + dy}; break;
        default: return p;
    }
    // A raw value on the panel stays on the monitor; one beyond the full
    // scale goes where it falls.
    if (rawX <= fullScale && m.right > m.left) p.x = std::clamp(p.x, m.left, m.right - 1);
    // Mirroring raw 0 gives m.bottom itself, which inside() puts off the monitor; the clamp turns
    // 1080 into 1079. The size test keeps the clamp's limits in order, as std::clamp requires.
    if (rawY <= fullScale && m.bottom > m.top) p.y = std::clamp(p.y, m.top, m.bottom - 1);
    return p;
}

struct Classified {
    std::int32_t code;
    float value;
};

// Pixels per millisecond. Samples of one report share a tick, so a duration of 0 does occur and
// must not divide.
float perMillisecond(std::int64_t distance, std::uint32_t duration) {
    if (duration == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(distance) / static_cast<double>(duration));
}

// Compares the samples with the straight line from first to last and picks the code by the side
// where more of them lie. The caller must ensure that first and last differ in x, or the division
// fails.
std::int32_t diagonalCode(const Track& t, bool movedUp, bool movedRight) {
    const std::int64_t x0 = t.front().x, y0 = t.front().y, xN = t.back().x, yN = t.back().y;
    int below = 0;
    int onOrAbove = 0;
    for (const TouchPoint& s : t) {
        // Both end points fall exactly on the line and count as onOrAbove, so at least three
        // samples must lie below for a bow. From (0, 0) to (100, 100), sample (50, 80) is below
        // the line's y of 50, but 1 against 2 is not bowed: code 11.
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

// Needs a track with at least one sample. Differences are first minus last, so a positive dx means
// left and a positive dy means up.
Classified classify(const Track& t) {
    const TouchPoint& f = t.front();
    const TouchPoint& l = t.back();
    const std::int32_t dx = f.x - l.x;
    const std::int32_t dy = f.y - l.y;
    const std::int32_t adx = dx < 0 ? -dx : dx;
    const std::int32_t ady = dy < 0 ? -dy : dy;
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
    const std::uint32_t duration = l.tick - f.tick;
    const bool horizontal = adx > 10;
    bool movedLeft = horizontal && dx > 0;
    bool movedRight = horizontal && dx < 0;
    const bool vertical = ady > 10;
    const bool movedUp = vertical && dy > 0;
    if (vertical) {
        if (horizontal) {
            // Both distances exceed 10 here, so neither division can be by zero. 150 down and 20
            // across is 7.5 and counts as purely vertical; 100 and 20 is 5 and stays diagonal.
            const double ratio = ady >= adx ? static_cast<double>(ady) / adx : static_cast<double>(adx) / ady;
            if (ratio > 7.0 && ady >= adx) {
                // Clearing both flags skips the diagonal branch below and lets the vertical return
                // decide.
                movedLeft = movedRight = false;
            } else if (ratio > 7.0) {
                return {movedRight ? 4 : 5, perMillisecond(adx, duration)};
            }
        }
        if (movedLeft || movedRight) {
            // Diagonal speed adds the two axis distances instead of taking the straight line: 30
            // and 40 pixels in 20 ms give 3.5.
            return {diagonalCode(t, movedUp, movedRight), perMillisecond(std::int64_t{adx} + ady, duration)};
        }
        return {movedUp ? 2 : 3, perMillisecond(ady, duration)};
    }
    if (horizontal) return {movedRight ? 4 : 5, perMillisecond(adx, duration)};
    // The stroke ended within 10 pixels of its start on both axes. If it strayed farther on the
    // way, as in an out-and-back move, it keeps code 1 but reports speed 0.0.
    for (const TouchPoint& s : t) {
        if (std::abs(f.x - s.x) > 10 || std::abs(f.y - s.y) > 10) return {1, 0.0f};
    }
    return {1, perMillisecond(adx, duration)};
}

}  // namespace

// ------------------------------------------------------------ window layout

const std::vector<WindowRow>& windowRows() {
    // Parents are named by row index: Button is in row 0, Panel in row 3, Field in row 6.
    // Inserting or moving a row shifts these indexes and also changes which window lies on top.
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

// Calls itself through clientOrigin until it reaches a top-level row. Button at {20, 20, 220, 80}
// in A, whose client area starts at (108, 131), becomes {128, 151, 328, 211}.
os::Rect Geometry::screenRect(int i) const {
    const WindowRow& w = rows_[static_cast<std::size_t>(i)];
    if (destroyed_.count(i) != 0) return {0, 0, 0, 0};
    if (w.parent < 0) return w.rect;
    const os::Point origin = clientOrigin(w.parent);
    return {w.rect.left + origin.x, w.rect.top + origin.y, w.rect.right + origin.x, w.rect.bottom + origin.y};
}

os::Point Geometry::clientOrigin(int i) const {
    const WindowRow& w = rows_[static_cast<std::size_t>(i)];
    const os::Rect r = screenRect(i);
    return {r.left + w.client.left, r.top + w.client.top};
}

os::Rect Geometry::clientScreenRect(int i) const {
    const WindowRow& w = rows_[static_cast<std::size_t>(i)];
    const os::Rect r = screenRect(i);
    if (w.client.right <= w.client.left || w.client.bottom <= w.client.top) return r;
    return {r.left + w.client.left, r.top + w.client.top, r.left + w.client.right, r.top + w.client.bottom};
}

int Geometry::ownerAt(os::Point p) const {
    int hit = -1;
    // Runs backward because later rows lie on top. At (1600, 500) Doomed is found before G1; once
    // Doomed is destroyed, the same point belongs to G1.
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
    // Climbs from a child to its root: (200, 180) lies over Button but yields row 0, A.
    while (hit >= 0 && rows_[static_cast<std::size_t>(hit)].parent >= 0)
        hit = rows_[static_cast<std::size_t>(hit)].parent;
    return hit;
}

// ------------------------------------------------------------------- desks

const std::vector<Desk>& desks() {
    // The number beside each rectangle selects the case in toScreen. The vendor-0x0EEF panels land
    // on the lower monitor only where registryNames0EEF is true, otherwise on the primary.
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

Model::Model(const std::vector<WindowRow>& rows, const std::vector<std::uint32_t>& handles) : geometry_(rows) {
    // `handles` runs parallel to `rows` and must be at least as long. Geometry keeps a reference
    // to `rows`, so the table must outlive the model.
    for (int i = 0; i < geometry_.count(); ++i) {
        // Indexing alone creates the empty entry, and having an entry is what registers a window.
        if (rows[static_cast<std::size_t>(i)].touches) touchQueues_[handles[static_cast<std::size_t>(i)]];
        if (rows[static_cast<std::size_t>(i)].gestures) gestureWindows_[handles[static_cast<std::size_t>(i)]];
    }
    // Includes unregistered windows too, since a window may be registered later and place() looks
    // its row up with at(), which throws for an unknown handle.
    for (int i = 0; i < geometry_.count(); ++i) rowOf_[handles[static_cast<std::size_t>(i)]] = i;
}

std::vector<Post> Model::report(std::uint32_t device, const Bytes& bytes, std::uint32_t tick, int index) {
    // Cleared before the early return, so forgotten() never shows the result of an earlier report.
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
        // The active set, not the slot alone, decides the state. A contact absent from a report
        // stays active and moves on its next slot; the same number twice in one report gives a
        // down and then a move.
        if (digitizer.active.count(contact.contactId) == 0) {
            // A finger lifted that never came down gives nothing.
            if (slot.lifted) continue;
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
    // Runs once after all slots are tracked, so two samples of one contact in the same report are
    // classified together.
    classifyTracks(index);
    std::vector<Post> posts;
    // Touch posts come before gesture posts, each group in ascending handle order. The sets give
    // one post per window and kind, however many records were queued.
    for (std::uint32_t w : touchMarked_) posts.push_back(Post{w, QXM_TOUCHDATA});
    for (std::uint32_t w : gestureMarked_) posts.push_back(Post{w, QXM_GESTUREDATA});
    touchMarked_.clear();
    gestureMarked_.clear();
    // Comes after the posts are built: a destroyed window can still be posted to in this report
    // and is dropped only then.
    forgetGone(posts, tick);
    return posts;
}

// `placed` is filled in whatever the result, because route and track also use it for ups outside
// the window. Since ownerAt returns top-level rows only, a registered child such as Field is never
// "over" and receives ups alone.
bool Model::place(std::uint32_t window, const TouchPoint& contact, TouchPoint& placed) const {
    const int row = rowOf_.at(window);
    const os::Rect r = geometry_.screenRect(row);
    const os::Point p{contact.x, contact.y};
    const bool over = geometry_.ownerAt(p) == row && inside(r, p);
    const os::Point origin = geometry_.clientOrigin(row);
    placed = contact;
    // The limit is the window's full width, inclusive, though the origin is the client area's. A
    // destroyed window has no extent, so its ups are placed at (0, 0).
    placed.x = std::clamp(p.x - origin.x, 0, r.right - r.left);
    placed.y = std::clamp(p.y - origin.y, 0, r.bottom - r.top);
    return over;
}

void Model::route(const TouchPoint& contact, int index) {
    for (auto& [window, queue] : touchQueues_) {
        TouchPoint placed;
        // place() must stand first: it fills `placed`, and testing the state first would queue an
        // up with no position. An up goes to every registered touch window, even one that saw no
        // down.
        if (place(window, contact, placed) || contact.state == stateUp) {
            touchMarked_.insert(window);
            queue.push_back({placed, index});
        }
    }
}

void Model::track(const TouchPoint& contact) {
    const Stroke stroke{contact.device, contact.contactId};
    for (auto& [window, g] : gestureWindows_) {
        TouchPoint sample;
        if (place(window, contact, sample)) {
            // A stroke that enters the window midway starts its track here with a move.
            Track& t = g.tracks[stroke];
            if (contact.state == stateDown) t.clear();
            t.push_back(sample);
        } else if (contact.state == stateUp) {
            const auto t = g.tracks.find(stroke);
            // After a long slice is classified its track is erased, so `open` is then the only
            // sign that the window still owes this stroke an end.
            const bool holdsStroke = (t != g.tracks.end() && !t->second.empty()) || g.open.count(stroke) != 0;
            if (holdsStroke) g.tracks[stroke].push_back(sample);
        }
    }
}

void Model::forgetGone(const std::vector<Post>& posts, std::uint32_t tick) {
    std::set<std::uint32_t> gone;
    for (const Post& p : posts) {
        if (destroyed_.count(p.window) != 0) gone.insert(p.window);
    }
    // The flag makes the first report sweep whatever its tick; a first tick of 500 would otherwise
    // be under 1000. The unsigned difference also survives a wrap of the counter.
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
        // The sum makes both erasures run; a short-circuiting `||` would leave the gesture entry
        // behind. A window found in neither table is not listed.
        if (touchQueues_.erase(w) + gestureWindows_.erase(w) != 0) forgotten_.push_back(w);
    }
}

// A track is consumed when its last sample is an up or when it holds more than 25 samples;
// otherwise it waits. A stroke of 60 samples, one per report and the last an up, gives a begin at
// 26, an update at 52 and an end at 60.
void Model::classifyTracks(int index) {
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
            // Tested before the length, so an up arriving as the 26th sample ends the stroke
            // instead of opening it.
            if ((l.state & stateUp) != 0) {
                const Classified c = classify(t);
                // A stroke short enough never to have been opened still gets its begin, with value
                // 0.0, directly before the end.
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
                    // Code and value describe this slice alone, since the earlier samples were
                    // erased. A begin carries the slice's first point, an update its last.
                    g.queue.push_back({GestureEvent{l.x, l.y, id, GESTURE_UPDATE, c.code, c.value}, index});
                }
            } else {
                ++it;
                continue;
            }
            // Must follow the pushes, because t, f and l refer into the erased track. `open` keeps
            // the stroke alive across slices.
            it = g.tracks.erase(it);
            emitted = true;
        }
        if (emitted) gestureMarked_.insert(window);
    }
}

}  // namespace pipeline_model
