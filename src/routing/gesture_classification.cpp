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

    // Both return whether the event was stored.
    bool push(const GestureEvent& event) noexcept {
        if (!fits(event)) {
            return refuse();
        }
        if (!marked && !mark()) {
            return drop();
        }
        try {
            client.queue.push_back(event);
            emitted = true;
            return true;
        } catch (...) {
            return drop();
        }
    }

    bool begin(const ContactKey& stroke, const GestureEvent& event) noexcept {
        if (!queueTakes(client.queue.size(), 1, false)) {
            return refuse();
        }
        if (!marked && !mark()) {
            return drop();
        }
        try {
            client.openGestures.insert(stroke);
        } catch (...) {
            return drop();
        }
        try {
            client.queue.push_back(event);
            emitted = true;
            return true;
        } catch (...) {
            client.openGestures.erase(stroke);
            return drop();
        }
    }

private:
    bool drop() noexcept {
        ++dropped;
        return false;
    }

    // A full queue refuses updates first. A begin pushed here comes with its
    // end right behind it (a short stroke): the two go in together or not at
    // all, so that a full queue never leaves a begin without its end or an
    // end without its begin.
    bool fits(const GestureEvent& event) noexcept {
        const std::size_t queued = client.queue.size();
        if (event.phase == GESTURE_BEGIN) {
            pairRefused = !queueTakes(queued, 2, false);
            return !pairRefused;
        }
        if (event.phase == GESTURE_END && pairRefused) {
            pairRefused = false;
            return false;
        }
        return queueTakes(queued, 1, event.phase == GESTURE_UPDATE);
    }

    bool refuse() noexcept {
        if (!queueDrops.note(window)) {
            ++dropped;
        }
        return false;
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
            watch.note(begin, events.push(begin));
        }
        const GestureEvent end{last.x, last.y, contactId, GESTURE_END, code, value};
        watch.note(end, events.push(end));
        if (open) {
            client.openGestures.erase(opened);
        }
    } else if (track.size() > sliceLength) {
        code = watch.classify(track, value);
        if (!open) {
            const GestureEvent begin{first.x, first.y, contactId, GESTURE_BEGIN, code, value};
            watch.note(begin, events.begin(stroke, begin));
        } else {
            const GestureEvent update{last.x, last.y, contactId, GESTURE_UPDATE, code, value};
            watch.note(update, events.push(update));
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
    CQXClassificationWatch watch;
    GrownTracks& grown = scratch.grownTracks;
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
