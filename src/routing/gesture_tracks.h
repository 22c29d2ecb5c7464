// The sample tracks that gesture windows keep of the contacts over them.
#pragma once

#include "clients/client_entries.h"
#include "qxtouch.h"
#include "routing/report_scratch.h"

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

// The device went away and its contacts have been ended: its tracks and
// open gestures leave every gesture window. A replug comes back under a new
// handle, so nothing kept under the old one would ever be used again. Runs
// inside the client tables' publishReport.
void forgetStrokesOf(ClientEntries& clients, std::uint32_t device) noexcept;

// Notes that the track of `stroke` in `window` took a sample in this report,
// for classifyGestures. The notes keep their storage from report to report;
// when one more cannot be stored, every track is marked as grown instead.
void noteGrownTrack(GrownTracks& grown, os::WindowHandle window, const ContactKey& stroke) noexcept;
