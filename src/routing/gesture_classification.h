// Turning the tracks of gesture windows into gesture events.
#pragma once

#include "clients/client_entries.h"
#include "qxtouch.h"
#include "routing/report_scratch.h"
#include "routing/stroke_classifier.h"

#include <cstddef>
#include <cstdint>

// Of the tracks noted in the scratch's grownTracks (those that took a
// sample since the last pass: no other can have changed), or of all tracks
// when a note could not be stored, classifies every one that ended with an
// up or holds 26 samples or more, queues its begin, update or end events,
// empties it, and marks its window for a QXM_GESTUREDATA; then empties the
// notes. Runs once after every report, in the same publishReport of the
// client tables as the report's routing and tracking.
void classifyGestures(ClientEntries& clients, ReportScratch& scratch);
