// Turning the tracks of gesture windows into gesture events.
#pragma once

#include "clients/client_entries.h"
#include "qxtouch.h"
#include "routing/report_scratch.h"
#include "routing/stroke_classifier.h"

#include <cstddef>
#include <cstdint>

// Tracks of this many samples or fewer wait for more, unless they ended.
constexpr std::size_t sliceLength = 25;

// Whether a classification pass acts on the track: it ended with an up, or
// holds more than a slice. Any other track waits for more samples.
inline bool readyForClassification(const ContactTrack& track) noexcept {
    return !track.empty() && ((track.back().state & TOUCH_UP) != 0 || track.size() > sliceLength);
}

// Of the tracks noted in the scratch's grownTracks (those that took a
// sample since the last pass and became ready for classification: no other
// can have changed), or of all tracks when a note could not be stored,
// classifies every one that ended with an up or holds 26 samples or more,
// queues its begin, update or end events,
// empties it, and marks its window for a QXM_GESTUREDATA; then empties the
// notes. Runs once after every report, in the same publishReport of the
// client tables as the report's routing and tracking.
void classifyGestures(ClientEntries& clients, ReportScratch& scratch);
