// Delivering one decoded contact to the windows registered for touches.
#pragma once

#include "clients/client_entries.h"
#include "qxtouch.h"
#include "routing/report_scratch.h"

#include <cstddef>

// `contact` is in virtual-screen coordinates; `under` is windowUnderPoint of
// its position. A down or a move is queued for the registered window under
// the point, if any; an up for every registered touch window, so that no
// window is left with a contact that never ends. Each record carries the
// receiving window's clamped client coordinates, and the window is marked
// for a QXM_TOUCHDATA after the report. Runs inside the client tables'
// publishReport. Returns how many windows queued a record of it.
std::size_t routeTouch(ClientEntries& clients, ReportScratch& scratch, const TouchPoint& contact,
                       os::WindowHandle under);
