// Registration of client windows and access to their queues, each under the
// manager's lock. Counting, fetching or discarding for a window that has no
// entry in that table registers it. The null handle is never registered: it
// counts and fetches nothing.
#pragma once

#include "core/touch_manager.h"
#include "qxtouch.h"

#include <cstdint>

// False when memory ran out or the window is null; the tables are then as
// they were.
bool registerWindow(CQXTouchManager& manager, os::WindowHandle window, bool gestures);
void unregisterWindow(CQXTouchManager& manager, os::WindowHandle window);

void discardTouches(CQXTouchManager& manager, os::WindowHandle window);
void discardGestures(CQXTouchManager& manager, os::WindowHandle window);
std::uint32_t touchCount(CQXTouchManager& manager, os::WindowHandle window);
std::uint32_t gestureCount(CQXTouchManager& manager, os::WindowHandle window);
// Copies up to maximum records, oldest first, and removes them from the queue.
std::uint32_t fetchTouches(CQXTouchManager& manager, os::WindowHandle window, TouchPoint* touches,
                           std::uint32_t maximum);
std::uint32_t fetchGestures(CQXTouchManager& manager, os::WindowHandle window, GestureEvent* gestures,
                            std::uint32_t maximum);
