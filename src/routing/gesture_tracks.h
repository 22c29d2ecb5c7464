// The sample tracks that gesture windows keep of the contacts over them.
#pragma once

#include "clients/client_entries.h"
#include "qxtouch.h"
#include "routing/gesture_classification.h"
#include "routing/report_scratch.h"
#include "routing/window_geometry.h"

#include <cstddef>
#include <cstdint>

// `contact` is in virtual-screen coordinates; `under` is windowUnderPoint of
// its position. The contact is appended, in clamped client coordinates, to
// its track in the gesture window under the point, and the track noted in
// the scratch's grownTracks for classification; a down starts the track
// afresh. An up that lands off a window whose stroke it ends (a track with
// samples, or an open gesture) is appended there all the same, so that
// every stroke begun in a window also ends there. Runs inside the client
// tables' publishReport. Returns how many tracks took the contact.
std::size_t trackGestureContact(ClientEntries& clients, ReportScratch& scratch, const TouchPoint& contact,
                                os::WindowHandle under);

// Notes that the track of `stroke` in `window` took a sample in this report
// and is ready for classification, for classifyGestures. The notes keep
// their storage from report to report; when one more cannot be stored,
// every track is marked as grown instead.
void noteGrownTrack(GrownTracks& grown, os::WindowHandle window, ContactKey stroke) noexcept;

// A stroke as one gesture window holds it: its track there, when it has
// one, and whether it is open there (a track with samples, or an open
// gesture). Only an open stroke can be closed by an up elsewhere. Found once
// for an up in each gesture window, and the sample goes into the track
// found.
struct StrokeInWindow {
    ContactTrack* track = nullptr;
    bool open = false;
};

inline StrokeInWindow strokeIn(GestureClient& client, const ContactKey& stroke) {
    StrokeInWindow found;
    const auto track = client.tracks.find(stroke);
    if (track != client.tracks.end()) {
        found.track = &track->second;
        found.open = !track->second.empty();
    }
    found.open = found.open || client.openGestures.count(stroke) != 0;
    return found;
}

// Appends the contact to its track in the window of `place`, as
// trackGestureContact does for each window that takes it; `stroke` is what
// strokeIn found of its stroke there (for a down or a move, nothing: its
// track is looked up here). When memory runs out the sample is dropped and
// counted with the report's other lost records; the track keeps what it
// had. The track is noted as grown only when it is ready for classification
// (with the sample, or without it when it could not be stored): a down or a
// move mostly leaves the pass nothing to look at. Where the client area
// cannot be placed, as for a window whose rectangle cannot be read, only the
// up of a stroke open there is taken, at 0, 0, so that the stroke still
// ends. True when the track took the sample. Inline, as the one above: an up
// is looked at in every gesture window.
inline bool appendSample(ReportScratch& scratch, GestureClient& client, WindowPlace& place, const TouchPoint& contact,
                         const StrokeInWindow& stroke) noexcept {
    os::Point at{};
    if (!place.clientPoint(os::Point{contact.x, contact.y}, at) && !(contact.state == TOUCH_UP && stroke.open)) {
        return false;
    }
    ContactTrack* track = stroke.track;
    bool took = true;
    try {
        if (track == nullptr) {
            track = &client.tracks[contactKeyOf(contact)];
        }
        if ((contact.state & TOUCH_DOWN) != 0) {
            track->clear();  // keeps the storage
        }
        WindowPlace::writeRecord(contact, at, track->emplace_back());
    } catch (...) {
        ++scratch.droppedRecords;
        took = false;
    }
    if (track != nullptr && readyForClassification(*track)) {
        noteGrownTrack(scratch.grownTracks, place.window, contactKeyOf(contact));
    }
    return took;
}

// The report's contacts in their order, each tracked as trackGestureContact
// tracks it, with `placed[i].contact` and `placed[i].under`. A run of ups
// goes window after window: each gesture window is looked up once for the
// run, when one of its ups is taken there, and takes them in their order.
// `mark(i)` is alive while contact i is tracked (the report's stage marks);
// `took[i]` gets how many tracks took contact i.
template <class Placed, class Mark>
void trackGestureContacts(ClientEntries& clients, ReportScratch& scratch, const Placed* placed, std::size_t count,
                          const Mark& mark, std::size_t* took) {
    for (std::size_t first = 0; first < count;) {
        const std::size_t last = endOfUps(placed, first, count);
        if (last == first) {
            [[maybe_unused]] const auto marked = mark(first);
            took[first] = trackGestureContact(clients, scratch, placed[first].contact, placed[first].under);
            ++first;
            continue;
        }
        // The windows under the run's ups lie between these two.
        os::WindowHandle lowest = os::nullWindow;
        os::WindowHandle highest = os::nullWindow;
        for (std::size_t i = first; i < last; ++i) {
            took[i] = 0;
            const os::WindowHandle under = placed[i].under;
            if (under != os::nullWindow) {
                lowest = lowest == os::nullWindow || under < lowest ? under : lowest;
                highest = under > highest ? under : highest;
            }
        }
        for (auto& [window, client] : clients.gesture) {
            // A window that holds no track and no open gesture takes only
            // the ups over it: most of many windows were never touched.
            const bool holdsStrokes = !client.tracks.empty() || !client.openGestures.empty();
            if (!holdsStrokes && (window < lowest || window > highest)) {
                continue;
            }
            WindowPlace* place = nullptr;
            for (std::size_t i = first; i < last; ++i) {
                [[maybe_unused]] const auto marked = mark(i);
                if (!holdsStrokes && window != placed[i].under) {
                    continue;
                }
                const TouchPoint& contact = placed[i].contact;
                const StrokeInWindow stroke = strokeIn(client, contactKeyOf(contact));
                if (window != placed[i].under && !stroke.open) {
                    continue;  // neither under the point nor holding its stroke
                }
                if (place == nullptr) place = &scratch.windowRects.of(window);
                if ((stroke.open || liesOver(window, place->rect, placed[i].under, os::Point{contact.x, contact.y})) &&
                    appendSample(scratch, client, *place, contact, stroke)) {
                    ++took[i];
                }
            }
        }
        first = last;
    }
}

// The device went away and its contacts have been ended: its tracks and
// open gestures leave every gesture window. A replug comes back under a new
// handle, so nothing kept under the old one would ever be used again. Runs
// inside the client tables' publishReport.
void forgetStrokesOf(ClientEntries& clients, std::uint32_t device) noexcept;
