/*
 * Turns the contacts of each report into tap, hold and manipulation records and passes strokes on
 * as records. A report emits the holds due, runs its slots through takeDown, takeMove and takeUp,
 * and then lets closeGroups settle the groups those touched. Contacts lifted in the report stay in
 * `tracked` until endReport, because the settling still reads them. Taps and begins gather apart
 * from updates and ends, so that the result can be joined in a fixed order. Between reports,
 * advanceTo makes the holds that nextHoldDue announces. Tick differences are unsigned, which keeps
 * them right across a wrap.
 */
#include "interactions/interaction_recognizer.h"

#include "routing/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double pi = 3.14159265358979323846;

// Routing's own clamp: a record lands where a touch record at the same
// client point would.
os::Point clampedLikeTouches(os::Point client, const os::Rect& rect) noexcept {
    return WindowPlace::heldTo(client, WindowPlace::highestClientPoint(rect));
}

// A mean of 32-bit coordinates lies within their range, and so does its
// rounding.
os::Point rounded(double x, double y) noexcept {
    return os::Point{static_cast<std::int32_t>(std::round(x)), static_cast<std::int32_t>(std::round(y))};
}

bool apart(os::Point a, os::Point b, std::uint32_t limit) noexcept {
    // Widened first, since two 32-bit coordinates can differ by more than 32 bits hold. Each axis
    // counts alone and the limit itself is still near: with a limit of 10, a shift of (10, 10) is
    // not apart, (11, 0) is.
    return std::llabs(std::int64_t{a.x} - b.x) > limit || std::llabs(std::int64_t{a.y} - b.y) > limit;
}

// (-pi, pi]: two angles of atan2 lie less than two turns apart.
double wrapped(double turn) noexcept {
    // Takes the short way over the seam: from 3.0 to -3.0 the difference is -6.0, which becomes
    // about 0.28.
    if (turn > pi) return turn - 2 * pi;
    if (turn <= -pi) return turn + 2 * pi;
    return turn;
}

// A record with what every kind has; the rest 0.
WindowInteraction recordOf(os::WindowHandle window, std::int32_t kind, std::int32_t phase, std::uint32_t device,
                           std::int32_t contactId, os::Point at, std::uint32_t tick) noexcept {
    WindowInteraction made{window, InteractionEvent{}};
    InteractionEvent& r = made.record;
    r.kind = kind;
    r.phase = phase;
    r.device = device;
    r.contactId = contactId;
    r.x = at.x;
    r.y = at.y;
    r.tick = tick;
    return made;
}

std::int32_t phaseOfGesture(std::int32_t phase) noexcept {
    switch (phase) {
        case GESTURE_BEGIN: return INTERACTION_BEGIN;
        case GESTURE_END: return INTERACTION_END;
        default: return INTERACTION_UPDATE;
    }
}

}  // namespace

// One try covers all the reserves, so a failure also leaves the later vectors without room. They
// then grow when first used, and a failure there is counted in droppedCount.
CQXInteractionRecognizer::CQXInteractionRecognizer(const InteractionThresholds& thresholds) : forNextDowns(thresholds) {
    try {
        tracked.reserve(reserved);
        groups.reserve(reserved);
        lastTaps.reserve(reserved);
        slotRecords.reserve(reserved);
        groupRecords.reserve(reserved);
        records.reserve(reserved);
    } catch (...) {
        // Without it the first reports allocate.
    }
}

const std::vector<WindowInteraction>& CQXInteractionRecognizer::report(const InteractionReport& input) {
    records.clear();
    slotRecords.clear();
    groupRecords.clear();
    // nextHoldDue measures its waits from this and groupRecord stamps it on manipulations, so it
    // is set before any group settles.
    lastNow = input.now;
    // The holds due go by the contacts as they stood: each fell due before
    // any sample of this report came.
    emitDueHolds(input.now);
    startReport();
    for (std::size_t slot = 0; slot < input.contactCount; ++slot) {
        const InteractionContact& contact = input.contacts[slot];
        switch (contact.state) {
            case TOUCH_DOWN: takeDown(contact, slot); break;
            case TOUCH_MOVE: takeMove(contact); break;
            case TOUCH_UP: takeUp(contact, slot); break;
            default: break;
        }
    }
    // Has to run before slotRecords is copied out, since it puts begins among the taps there, and
    // before endReport, since an end's centroid still counts the lifted contacts.
    closeGroups();
    for (const SlotRecord& s : slotRecords) keep(records, s.record);
    for (const WindowInteraction& r : groupRecords) keep(records, r);
    endReport();
    // Strokes change nothing that is tracked, and each keeps the tick of its own sample instead of
    // the report's.
    for (std::size_t i = 0; i < input.strokeCount; ++i) {
        const InteractionStroke& stroke = input.strokes[i];
        WindowInteraction made =
            recordOf(stroke.window, INTERACTION_STROKE, phaseOfGesture(stroke.event.phase), stroke.device,
                     stroke.event.contactId, os::Point{stroke.event.x, stroke.event.y}, stroke.tick);
        made.record.code = stroke.event.code;
        made.record.speed = stroke.event.speed;
        keep(records, made);
    }
    return records;
}

const std::vector<WindowInteraction>& CQXInteractionRecognizer::advanceTo(std::uint32_t now) {
    records.clear();
    lastNow = now;
    emitDueHolds(now);
    return records;
}

std::optional<std::uint32_t> CQXInteractionRecognizer::nextHoldDue() const noexcept {
    std::optional<std::uint32_t> earliest;
    std::uint32_t soonest = 0;
    for (const TrackedContact& c : tracked) {
        if (!holdPending(c)) continue;
        const std::uint32_t due = c.downTick + c.thresholds.holdMs;
        // Waits are compared, not due ticks, because a due tick may have wrapped. With lastNow at
        // 4294967000, dues of 4294967290 and 100 are 290 and 396 ms away, so the first wins
        // although its number is larger.
        const std::uint32_t wait = due - lastNow;
        if (!earliest || wait < soonest) {
            earliest = due;
            soonest = wait;
        }
    }
    return earliest;
}

void CQXInteractionRecognizer::deviceWent(std::uint32_t device) noexcept {
    // Contacts and groups the device still has go along with its tap memory, without records.
    forget(Owner{true, device, os::nullWindow});
}

// A later move or up of a contact erased here finds no live contact and is ignored; only a new
// down brings the id back.
void CQXInteractionRecognizer::forgetWindow(os::WindowHandle window) noexcept { forget(Owner{false, 0, window}); }

// Contacts and groups go together, so that no group is left counting contacts that are gone.
// remove_if keeps the rest in order, which `tracked` relies on.
void CQXInteractionRecognizer::forget(const Owner& owner) noexcept {
    lastTaps.erase(std::remove_if(lastTaps.begin(), lastTaps.end(), owner), lastTaps.end());
    tracked.erase(std::remove_if(tracked.begin(), tracked.end(), owner), tracked.end());
    groups.erase(std::remove_if(groups.begin(), groups.end(), owner), groups.end());
}

std::uint32_t CQXInteractionRecognizer::takeDropped() noexcept {
    const std::uint32_t dropped = droppedCount;
    droppedCount = 0;
    return dropped;
}

bool CQXInteractionRecognizer::holdPending(const TrackedContact& c) noexcept {
    // None of these flags is cleared once set, so a contact that strayed or had company gets no
    // hold by coming back or being left alone.
    return !c.lifted && !c.holdSettled && !c.strayed && !c.crowded;
}

void CQXInteractionRecognizer::emitDueHolds(std::uint32_t now) {
    const std::size_t first = records.size();
    for (TrackedContact& c : tracked) {
        // Due at the exact tick: down at 1000 with holdMs 800, it is pending at 1799 and made at
        // 1800. If the call comes at 1830, the record still says 1800.
        if (!holdPending(c) || now - c.downTick < c.thresholds.holdMs) continue;
        // Set even if the record is then lost for lack of memory, so a hold is tried once; it also
        // keeps takeUp from making a tap of the same contact.
        c.holdSettled = true;
        // The longest overdue first: that is the earliest tick.
        keepInOrder(records, first, contactRecord(c, INTERACTION_HOLD, c.downTick + c.thresholds.holdMs),
                    [now](const WindowInteraction& a, const WindowInteraction& b) {
                        const std::uint32_t overdueA = now - a.record.tick;
                        const std::uint32_t overdueB = now - b.record.tick;
                        if (overdueA != overdueB) return overdueA > overdueB;
                        if (a.record.device != b.record.device) return a.record.device < b.record.device;
                        return a.record.contactId < b.record.contactId;
                    });
    }
}

void CQXInteractionRecognizer::startReport() noexcept {
    for (TrackedContact& c : tracked) {
        // Downs taken later in this report keep wasDown false, which leaves them out of the
        // group's movement: they have no earlier position to move from.
        c.wasDown = true;
        c.before = c.at;
    }
    for (ContactGroup& g : groups) g.touched = false;
}

void CQXInteractionRecognizer::takeDown(const InteractionContact& contact, std::size_t slot) {
    // A second down of a contact that is down: the one before is over, as
    // if the library had lifted it.
    if (TrackedContact* old = liveContact(contact.device, contact.contactId)) {
        // Only marked, since settleGroup may still need its last position for the centroid of an
        // end.
        old->lifted = true;
        if (ContactGroup* group = groupOf(old->device, old->window)) {
            --group->down;
            group->touched = true;
        }
    }
    // Checked after the old contact is ended, so a repeated down that lands on no interaction
    // window still ends it.
    if (contact.window == os::nullWindow) {
        return;
    }
    ContactGroup* group = groupOf(contact.device, contact.window);
    if (group == nullptr) {
        try {
            groups.push_back(ContactGroup{contact.device, contact.window});
        } catch (...) {
            ++droppedCount;
            return;
        }
        group = &groups.back();
    }
    TrackedContact c{contact.device, contact.contactId, contact.window, forNextDowns, contact.tick, downsTaken};
    c.downScreen = contact.screen;
    c.downClient = clampedLikeTouches(contact.client, contact.windowRect);
    c.before = contact.client;
    c.at = contact.client;
    const auto key = [](const TrackedContact& a, const TrackedContact& b) {
        return a.device != b.device ? a.device < b.device : a.contactId < b.contactId;
    };
    // upper_bound puts the new contact behind a lifted one of the same id. closeGroups needs each
    // device's contacts side by side, and settleGroup needs them in ascending id.
    const auto at = std::upper_bound(tracked.begin(), tracked.end(), c, key);
    try {
        tracked.insert(at, c);
    } catch (...) {
        // A group made just above for this contact still has down at 0, and endReport removes it.
        ++droppedCount;
        return;
    }
    ++downsTaken;
    // The new contact is already in `tracked`, so this marks it along with the others. Contacts
    // lifted in an earlier slot do not count: an up followed by a down in one report crowds
    // neither.
    if (group->down > 0) {
        for (TrackedContact& other : tracked) {
            if (other.device == c.device && other.window == c.window && !other.lifted) other.crowded = true;
        }
    }
    ++group->down;
    // A third down leaves the slot alone; a count that falls to one and returns to two within the
    // report takes the later slot.
    if (group->down == 2) group->beginSlot = slot;
    group->touched = true;
    group->rect = contact.windowRect;
}

void CQXInteractionRecognizer::takeMove(const InteractionContact& contact) {
    TrackedContact* c = liveContact(contact.device, contact.contactId);
    if (c == nullptr) {
        return;
    }
    // Measured from the down and not from the last sample, so a slow drift of small steps counts
    // as straying too.
    if (apart(contact.screen, c->downScreen, c->thresholds.strayPx)) c->strayed = true;
    c->at = contact.client;
    if (ContactGroup* group = groupOf(c->device, c->window)) {
        group->touched = true;
        group->rect = contact.windowRect;
    }
}

void CQXInteractionRecognizer::takeUp(const InteractionContact& contact, std::size_t slot) {
    TrackedContact* c = liveContact(contact.device, contact.contactId);
    if (c == nullptr) {
        return;
    }
    // The up carries a position of its own, which must count for straying and for the group's
    // centroid before the tap is judged.
    takeMove(contact);
    c->lifted = true;
    if (ContactGroup* group = groupOf(c->device, c->window)) --group->down;
    // Such an up leaves the group like any other but never makes a tap.
    if (contact.madeByLibrary) {
        return;
    }
    // The limit is inclusive: with tapMs 250, a down at 1000 makes a tap if lifted at 1250 and
    // none at 1251. Between tapMs and holdMs a touch yields neither tap nor hold.
    if (!c->strayed && !c->crowded && !c->holdSettled && contact.tick - c->downTick <= c->thresholds.tapMs) {
        tap(*c, contact, slot);
    }
}

void CQXInteractionRecognizer::tap(const TrackedContact& c, const InteractionContact& up, std::size_t slot) {
    const auto memory = std::find_if(lastTaps.begin(), lastTaps.end(),
                                     [&](const TapMemory& m) { return m.device == c.device && m.window == c.window; });
    std::int32_t count = 1;
    // Only a first tap can be doubled, so quick taps in one place count 1, 2, 1, 2. The contact id
    // plays no part; device, window, time and place decide.
    if (memory != lastTaps.end() && memory->count == 1 && c.downTick - memory->upTick <= c.thresholds.doubleTapMs &&
        !apart(c.downScreen, memory->downScreen, c.thresholds.doubleTapPx)) {
        count = 2;
    }
    const TapMemory now{c.device, c.window, up.tick, c.downScreen, count};
    if (memory != lastTaps.end()) {
        *memory = now;
    } else {
        keep(lastTaps, now);
    }
    WindowInteraction made = contactRecord(c, INTERACTION_TAP, up.tick);
    made.record.tapCount = count;
    // Slots are handled in ascending order, so appending keeps slotRecords sorted, as the later
    // placing of begins requires.
    keep(slotRecords, SlotRecord{slot, made});
}

WindowInteraction CQXInteractionRecognizer::contactRecord(const TrackedContact& c, std::int32_t kind,
                                                          std::uint32_t tick) noexcept {
    const ContactGroup* group = groupOf(c.device, c.window);
    WindowInteraction made = recordOf(c.window, kind, INTERACTION_END, c.device, c.contactId, c.downClient, tick);
    // takeUp has already taken a tapping contact off the count, so a lone tap says 0 where a lone
    // hold says 1.
    made.record.contactsDown = group != nullptr ? static_cast<std::int32_t>(group->down) : 0;
    return made;
}

// Each touched group once, in the order of its lowest contact: contacts
// run by device, then id.
void CQXInteractionRecognizer::closeGroups() {
    for (std::size_t first = 0; first < tracked.size();) {
        std::size_t last = first;
        while (last < tracked.size() && tracked[last].device == tracked[first].device) ++last;
        for (std::size_t i = first; i < last; ++i) {
            ContactGroup* group = groupOf(tracked[i].device, tracked[i].window);
            // settleGroup clears `touched`, so the group's other contacts in this run do not
            // settle it again.
            if (group != nullptr && group->touched) settleGroup(*group, first, last);
        }
        first = last;
    }
}

// Works on the state after the whole report: a closed group with two or more contacts begins, an
// open one adds up its movement and then ends or updates. `first` and `last` bound one device's
// contacts, among which the window picks the group's own.
void CQXInteractionRecognizer::settleGroup(ContactGroup& g, std::size_t first, std::size_t last) {
    g.touched = false;
    const auto centroid = [&](bool withLifted) {
        double x = 0, y = 0;
        std::size_t n = 0;
        for (std::size_t i = first; i < last; ++i) {
            const TrackedContact& c = tracked[i];
            if (c.window != g.window || (c.lifted && !withLifted)) continue;
            x += c.at.x;
            y += c.at.y;
            ++n;
        }
        const double count = static_cast<double>(n);
        return n == 0 ? os::Point{0, 0} : clampedLikeTouches(rounded(x / count, y / count), g.rect);
    };
    if (!g.open) {
        // Two contacts that met and parted within one report leave no manipulation.
        if (g.down < 2) {
            return;
        }
        g.open = true;
        g.translationX = g.translationY = g.rotation = 0;
        g.scale = 1;
        std::uint32_t longest = 0;
        for (std::size_t i = first; i < last; ++i) {
            const TrackedContact& c = tracked[i];
            if (c.window != g.window || c.lifted) continue;
            // The distance back from downsTaken finds the oldest down even if the counter wrapped:
            // at 7, orders 4 and 6 give 3 and 1, so the contact with order 4 is first.
            if (downsTaken - c.order >= longest) {
                longest = downsTaken - c.order;
                g.firstContactId = c.contactId;
            }
        }
        // Among the taps, which came in slot order.
        keepInOrder(slotRecords, 0, SlotRecord{g.beginSlot, groupRecord(g, INTERACTION_BEGIN, centroid(false))},
                    [](const SlotRecord& a, const SlotRecord& b) { return a.slot < b.slot; });
        return;
    }
    // S: the contacts down before the report and still down.
    double beforeX = 0, beforeY = 0, atX = 0, atY = 0;
    std::size_t n = 0;
    bool moved = false;
    const TrackedContact* lowest = nullptr;
    const TrackedContact* next = nullptr;
    for (std::size_t i = first; i < last; ++i) {
        const TrackedContact& c = tracked[i];
        if (c.window != g.window || !c.wasDown || c.lifted) continue;
        beforeX += c.before.x;
        beforeY += c.before.y;
        atX += c.at.x;
        atY += c.at.y;
        ++n;
        // Asked of each contact, because a pinch or a turn can leave the centroid where it was.
        moved = moved || c.at.x != c.before.x || c.at.y != c.before.y;
        if (lowest == nullptr) {
            lowest = &c;
        } else if (next == nullptr) {
            next = &c;
        }
    }
    if (n != 0) {
        const double count = static_cast<double>(n);
        beforeX /= count;
        beforeY /= count;
        atX /= count;
        atY /= count;
        // Both means cover the same contacts, so a finger that joins or leaves causes no jump:
        // with contacts at x 0 and 100, a third landing at 200 would shift a plain mean from 50 to
        // 100, yet adds nothing here.
        g.translationX += atX - beforeX;
        g.translationY += atY - beforeY;
    }
    if (n >= 2) {
        double spreadBefore = 0, spreadAt = 0;
        for (std::size_t i = first; i < last; ++i) {
            const TrackedContact& c = tracked[i];
            if (c.window != g.window || !c.wasDown || c.lifted) continue;
            spreadBefore += std::hypot(c.before.x - beforeX, c.before.y - beforeY);
            spreadAt += std::hypot(c.at.x - atX, c.at.y - atY);
        }
        // Scale is a running product: a spread going from 100 to 150 and then to 75 gives 1.5,
        // then 0.75. Contacts that all coincide are skipped, as they would divide by zero or hold
        // the product at 0 for good.
        if (spreadBefore > 0 && spreadAt > 0) g.scale *= spreadAt / spreadBefore;
        const auto angle = [](os::Point from, os::Point to) {
            return std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x);
        };
        // Only the step is wrapped, not the sum, so turning on past half a turn keeps adding up.
        // The pair is the two lowest ids that stayed down, the same pair before and after.
        g.rotation += wrapped(angle(lowest->at, next->at) - angle(lowest->before, next->before));
    }
    // A finger lifted and replaced within one report leaves the count at two, and the manipulation
    // stays open.
    if (g.down < 2) {
        g.open = false;
        // The lifted contacts are included, since after both fingers lift together no others need
        // be left to give a position.
        keep(groupRecords, groupRecord(g, INTERACTION_END, centroid(true)));
    } else if (moved) {
        // Without movement of the contacts that stayed down there is no update, even when a third
        // finger landed.
        keep(groupRecords, groupRecord(g, INTERACTION_UPDATE, centroid(false)));
    }
}

WindowInteraction CQXInteractionRecognizer::groupRecord(const ContactGroup& g, std::int32_t phase,
                                                        os::Point at) const noexcept {
    // The first contact's id was fixed at the begin and stays on the records even after that
    // contact has lifted.
    WindowInteraction made =
        recordOf(g.window, INTERACTION_MANIPULATION, phase, g.device, g.firstContactId, at, lastNow);
    InteractionEvent& r = made.record;
    r.contactsDown = static_cast<std::int32_t>(g.down);
    r.translationX = static_cast<float>(g.translationX);
    r.translationY = static_cast<float>(g.translationY);
    r.scale = static_cast<float>(g.scale);
    r.rotation = static_cast<float>(g.rotation);
    return made;
}

void CQXInteractionRecognizer::endReport() noexcept {
    tracked.erase(std::remove_if(tracked.begin(), tracked.end(), [](const TrackedContact& c) { return c.lifted; }),
                  tracked.end());
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const ContactGroup& g) { return g.down == 0; }),
                 groups.end());
}

CQXInteractionRecognizer::TrackedContact* CQXInteractionRecognizer::liveContact(std::uint32_t device,
                                                                                std::int32_t contactId) noexcept {
    for (TrackedContact& c : tracked) {
        // An id can stand twice within a report, so the lifted entry must be passed over. The
        // pointer holds only until `tracked` next grows or loses entries.
        if (c.device == device && c.contactId == contactId && !c.lifted) return &c;
    }
    return nullptr;
}

CQXInteractionRecognizer::ContactGroup* CQXInteractionRecognizer::groupOf(std::uint32_t device,
                                                                          os::WindowHandle window) noexcept {
    for (ContactGroup& g : groups) {
        if (g.device == device && g.window == window) return &g;
    }
    return nullptr;
}

template <class Record, class Before>
void CQXInteractionRecognizer::keepInOrder(std::vector<Record>& into, std::size_t from, const Record& record,
                                           Before before) noexcept {
    const std::size_t had = into.size();
    keep(into, record);
    // If keep found no memory, the size is still `had` and the loop does not start. Otherwise the
    // record moves forward until its neighbour is not after it, so equals stay in order of
    // arrival.
    for (std::size_t i = had; i > from && i < into.size() && before(into[i], into[i - 1]); --i) {
        std::swap(into[i], into[i - 1]);
    }
}

template <class Record>
void CQXInteractionRecognizer::keep(std::vector<Record>& into, const Record& record) noexcept {
    try {
        // A push_back that fails to get memory leaves the vector as it was, so the records already
        // kept survive.
        into.push_back(record);
    } catch (...) {
        ++droppedCount;
    }
}
