// Telling client windows that records wait for them.
#pragma once

#include "routing/report_scratch.h"

// Posts QXM_TOUCHDATA to every window marked in touchNotifySet, then
// QXM_GESTUREDATA to every window in gestureNotifySet, each in ascending
// handle order, and empties both sets. A failed post is not retried: the
// records stay queued, and a window that is gone is noted for
// forgetGoneWindows. Takes no lock; input thread only.
void notifyClients(ReportScratch& scratch);
