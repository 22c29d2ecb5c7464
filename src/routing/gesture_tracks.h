// The sample tracks that gesture windows keep of the contacts over them.
#pragma once

#include "core/touch_manager.h"
#include "qxtouch.h"

#include <cstddef>

// `contact` is in virtual-screen coordinates; `under` is windowUnderPoint of
// its position. The contact is appended, in clamped client coordinates, to
// its track in the gesture window under the point; a down starts the track
// afresh. An up that lands off a window whose stroke it ends (a track with
// samples, or an open gesture) is appended there all the same, so that
// every stroke begun in a window also ends there. Takes the manager's lock
// once. Returns how many tracks took the contact.
std::size_t trackGestureContact(CQXTouchManager& manager, const TouchPoint& contact, os::WindowHandle under);
