#include "routing/gesture_classification.h"

#include "routing/gesture_classifier.h"

namespace {

// Tracks of this many samples or fewer wait for more, unless they ended.
constexpr std::size_t sliceLength = 25;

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
    CQXWindowEvents(CQXTouchManager& manager, os::WindowHandle target, GestureClient& entry) noexcept
        : notifySet(manager.gestureNotifySet), window(target), client(entry) {}

    ~CQXWindowEvents() {
        if (markedHere && !emitted) {
            notifySet.erase(window);
        }
    }

    CQXWindowEvents(const CQXWindowEvents&) = delete;
    CQXWindowEvents& operator=(const CQXWindowEvents&) = delete;

    void push(const GestureEvent& event) noexcept {
        if (!mark()) {
            return;
        }
        try {
            client.queue.push_back(event);
            emitted = true;
        } catch (...) {
        }
    }

    void begin(const GestureEvent& event) noexcept {
        if (!mark()) {
            return;
        }
        try {
            client.openGestures.insert(event.contactId);
        } catch (...) {
            return;
        }
        try {
            client.queue.push_back(event);
            emitted = true;
        } catch (...) {
            client.openGestures.erase(event.contactId);
        }
    }

private:
    bool mark() noexcept {
        if (marked) {
            return true;
        }
        try {
            markedHere = notifySet.insert(window);
        } catch (...) {
            return false;
        }
        marked = true;
        return true;
    }

    TQXFlatSet<os::WindowHandle>& notifySet;
    const os::WindowHandle window;
    GestureClient& client;
    bool marked = false;      // in the set, by this pass or before it
    bool markedHere = false;  // put there by this pass
    bool emitted = false;
};

}  // namespace

void classifyGestures(CQXTouchManager& manager) {
    const CQXGuardLock lock(manager.guard, os::infinite);
    for (auto& [window, client] : manager.gestureClients) {
        CQXWindowEvents events(manager, window, client);
        for (auto& [contactId, track] : client.tracks) {
            if (track.empty()) {
                continue;
            }
            const TouchPoint& first = track.front();
            const TouchPoint& last = track.back();
            const bool open = client.openGestures.count(contactId) != 0;
            float value = 0.0f;
            // The up test comes first: an ended stroke is ended whatever its length.
            if ((last.state & TOUCH_UP) != 0) {
                const std::int32_t code = classifyStroke(track, value);
                if (!open) {
                    events.push(GestureEvent{first.x, first.y, contactId, GESTURE_BEGIN, code, 0.0f});
                }
                events.push(GestureEvent{last.x, last.y, contactId, GESTURE_END, code, value});
                client.openGestures.erase(contactId);
            } else if (track.size() > sliceLength) {
                const std::int32_t code = classifyStroke(track, value);
                if (!open) {
                    events.begin(GestureEvent{first.x, first.y, contactId, GESTURE_BEGIN, code, value});
                } else {
                    events.push(GestureEvent{last.x, last.y, contactId, GESTURE_UPDATE, code, value});
                }
            } else {
                continue;
            }
            track.clear();
        }
    }
}
