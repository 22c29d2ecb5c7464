// The sample tracks that gesture windows keep of the contacts over them.
#pragma once

#include "core/touch_manager.h"
#include "qxtouch.h"

#include <cstddef>
#include <cstdint>

// `contact` is in virtual-screen coordinates; `under` is windowUnderPoint of
// its position. The contact is appended, in clamped client coordinates, to
// its track in the gesture window under the point, and the track noted in
// the manager's grownTracks for classification; a down starts the track
// afresh. An up that lands off a window whose stroke it ends (a track with
// samples, or an open gesture) is appended there all the same, so that
// every stroke begun in a window also ends there. The caller holds the
// manager's lock. Returns how many tracks took the contact.
std::size_t trackGestureContact(CQXTouchManager& manager, const TouchPoint& contact, os::WindowHandle under);

// The device went away and its contacts have been ended: its tracks and
// open gestures leave every gesture window. A replug comes back under a new
// handle, so nothing kept under the old one would ever be used again. The
// caller holds the manager's lock.
void forgetStrokesOf(CQXTouchManager& manager, std::uint32_t device) noexcept;

// Notes that the track of `stroke` in `window` took a sample in this report,
// for classifyGestures. The notes keep their storage from report to report;
// when one more cannot be stored, every track is marked as grown instead.
void noteGrownTrack(CQXTouchManager& manager, os::WindowHandle window, const ContactKey& stroke) noexcept;
