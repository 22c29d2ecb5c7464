#include "routing/gesture_classification.h"

#include "routing/classification_observer.h"

#include <algorithm>
#include <iterator>

namespace {

// Queues the events of one window's pass and keeps its notification exact:
// the window is marked before its first event is stored, so that a mark that
// cannot be made drops the event instead of leaving it unannounced, and the
// mark is taken back if in the end no event was stored.
//
// When memory runs out, the event that cannot be stored is dropped and the
// rest of the pass goes on. openGestures stays what it means, the ids with a
// begin in the queue and no end: an id goes in before its begin is stored
// and out again if the begin is dropped, since a begin queued for an id that
// is not open would be followed by a second begin. A dropped update changes
// nothing; a dropped end still closes the gesture, because the contact is up
// and its next stroke must start with a begin. The end of a short stroke is
// stored even when its begin was dropped: the client still learns that the
// contact was lifted.
class CQXWindowEvents {
public:
    CQXWindowEvents(ReportScratch& scratch, os::WindowHandle target, GestureClient& entry) noexcept
        : notifySet(scratch.gestureNotifySet),
          dropped(scratch.droppedRecords),
          queueDrops(scratch.queueDrops),
          window(target),
          client(entry) {}

    ~CQXWindowEvents() {
        if (markedHere && !emitted) {
            notifySet.erase(window);
        }
    }

    CQXWindowEvents(const CQXWindowEvents&) = delete;
    CQXWindowEvents& operator=(const CQXWindowEvents&) = delete;

    // The queue's new record for an event of `phase`, or null when the
    // event is refused or dropped; and the same for the begin of `stroke`,
    // which opens its gesture. The caller writes the event into it with
    // store, where it made the event: an event copied in as a whole out of
    // memory would be read back before its writes had gone out.
    GestureEvent* admit(std::int32_t phase) noexcept;
    GestureEvent* admitBegin(const ContactKey& stroke) noexcept;

    // Returns whether the event was stored.
    bool store(GestureEvent* record, const GestureEvent& event) noexcept {
        if (record == nullptr) {
            return false;
        }
        *record = event;
        emitted = true;
        return true;
    }

private:
    void drop() noexcept { ++dropped; }

    // A full queue refuses updates first. A begin pushed here comes with its
    // end right behind it (a short stroke): the two go in together or not at
    // all, so that a full queue never leaves a begin without its end or an
    // end without its begin.
    bool fits(std::int32_t phase) noexcept {
        const std::size_t queued = client.queue.size();
        if (phase == GESTURE_BEGIN) {
            pairRefused = !queueTakes(queued, 2, false);
            return !pairRefused;
        }
        if (phase == GESTURE_END && pairRefused) {
            pairRefused = false;
            return false;
        }
        return queueTakes(queued, 1, phase == GESTURE_UPDATE);
    }

    void refuse() noexcept {
        if (!queueDrops.note(window)) {
            ++dropped;
        }
    }

    // Called only while the window is not marked by this pass: the test is
    // made where it is called, for every event after a window's first.
    bool mark() noexcept {
        try {
            markedHere = notifySet.insert(window);
        } catch (...) {
            return false;
        }
        marked = true;
        return true;
    }

    TQXFlatSet<os::WindowHandle>& notifySet;
    std::uint32_t& dropped;
    CQXQueueDrops& queueDrops;
    const os::WindowHandle window;
    GestureClient& client;
    bool marked = false;      // in the set, by this pass or before it
    bool markedHere = false;  // put there by this pass
    bool emitted = false;
    bool pairRefused = false;  // the begin just refused was a short stroke's
};

GestureEvent* CQXWindowEvents::admit(std::int32_t phase) noexcept {
    if (!fits(phase)) {
        refuse();
        return nullptr;
    }
    if (!marked && !mark()) {
        drop();
        return nullptr;
    }
    try {
        return &client.queue.append();
    } catch (...) {
        drop();
        return nullptr;
    }
}

GestureEvent* CQXWindowEvents::admitBegin(const ContactKey& stroke) noexcept {
    if (!queueTakes(client.queue.size(), 1, false)) {
        refuse();
        return nullptr;
    }
    if (!marked && !mark()) {
        drop();
        return nullptr;
    }
    try {
        client.openGestures.insert(stroke);
    } catch (...) {
        drop();
        return nullptr;
    }
    try {
        return &client.queue.append();
    } catch (...) {
        client.openGestures.erase(stroke);
        drop();
        return nullptr;
    }
}

// Classifies one track if it ended or grew past a slice, queues its events
// and empties it; leaves it as it is otherwise.
void classifyTrack(CQXClassificationWatch& watch, CQXWindowEvents& events, os::WindowHandle window,
                   GestureClient& client, const ContactKey& stroke, ContactTrack& track) {
    if (track.empty()) {
        return;
    }
    const TouchPoint& first = track.front();
    const TouchPoint& last = track.back();
    const std::int32_t contactId = stroke.contactId;
    const auto opened = client.openGestures.find(stroke);
    const bool open = opened != client.openGestures.end();
    float value = 0.0f;
    std::int32_t code = 0;
    // The up test comes first: an ended stroke is ended whatever its length.
    if ((last.state & TOUCH_UP) != 0) {
        code = watch.classify(track, value);
        if (!open) {
            const GestureEvent begin{first.x, first.y, contactId, GESTURE_BEGIN, code, 0.0f};
            watch.note(begin, events.store(events.admit(GESTURE_BEGIN), begin));
        }
        const GestureEvent end{last.x, last.y, contactId, GESTURE_END, code, value};
        watch.note(end, events.store(events.admit(GESTURE_END), end));
        if (open) {
            client.openGestures.erase(opened);
        }
    } else if (track.size() > sliceLength) {
        code = watch.classify(track, value);
        if (!open) {
            const GestureEvent begin{first.x, first.y, contactId, GESTURE_BEGIN, code, value};
            watch.note(begin, events.store(events.admitBegin(stroke), begin));
        } else {
            const GestureEvent update{last.x, last.y, contactId, GESTURE_UPDATE, code, value};
            watch.note(update, events.store(events.admit(GESTURE_UPDATE), update));
        }
    } else {
        return;
    }
    watch.classified(window, contactId, track, code);
    track.clear();
}

// The track of `stroke` in `tracks`, or the end. A window's notes come in the
// order of its tracks, mostly one after another (the contacts of a report
// come in ascending id): the track after `previous`, the one found for the
// note before, is looked at first.
template <class Tracks>
typename Tracks::iterator trackOf(Tracks& tracks, typename Tracks::iterator previous, const ContactKey& stroke) {
    if (previous != tracks.end()) {
        const auto after = std::next(previous);
        if (after != tracks.end() && after->first == stroke) {
            return after;
        }
    }
    return tracks.find(stroke);
}

}  // namespace

void classifyGestures(ClientEntries& clients, ReportScratch& scratch) {
    GrownTracks& grown = scratch.grownTracks;
    // Mostly no track is ready: a report of moves and downs leaves none.
    if (!grown.everyTrack && grown.noted.empty()) {
        return;
    }
    CQXClassificationWatch watch;
    if (grown.everyTrack) {
        for (auto& [window, client] : clients.gesture) {
            CQXWindowEvents events(scratch, window, client);
            for (auto& [stroke, track] : client.tracks) {
                classifyTrack(watch, events, window, client, stroke, track);
            }
        }
        grown.everyTrack = false;
        grown.noted.clear();
        return;
    }
    // In the order of the windows and of their tracks, each track once; a
    // window or a track gone since it was noted is passed over.
    std::vector<GrownTrack>& noted = grown.noted;
    // Mostly one note, or notes made in order (the contacts of a report
    // come in ascending id): then there is nothing to sort.
    if (!std::is_sorted(noted.begin(), noted.end())) {
        std::sort(noted.begin(), noted.end());
    }
    noted.erase(std::unique(noted.begin(), noted.end()), noted.end());
    for (auto at = noted.begin(); at != noted.end();) {
        const os::WindowHandle window = at->window;
        const auto next = std::find_if(at, noted.end(), [window](const GrownTrack& g) { return g.window != window; });
        const auto entry = clients.gesture.find(window);
        if (entry != clients.gesture.end()) {
            GestureClient& client = entry->second;
            CQXWindowEvents events(scratch, window, client);
            auto track = client.tracks.end();
            for (; at != next; ++at) {
                track = trackOf(client.tracks, track, at->stroke);
                if (track != client.tracks.end()) {
                    classifyTrack(watch, events, window, client, at->stroke, track->second);
                }
            }
        }
        at = next;
    }
    noted.clear();
}
