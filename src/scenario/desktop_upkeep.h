// What an application's own threads would take off the simulated desktop,
// and what the desktop logs for a test to read, let go of: for runs of many
// reports whose memory must not grow with their length.
#pragma once

#include "platform/os.h"

namespace scenario {

// The calling thread takes the window's messages from now on, as the thread
// that made it would (a window that a test made belongs to no thread until
// one waits for it); what was queued for it is read and dropped.
void adoptWindow(os::WindowHandle window);

// Reads and drops every message queued for the calling thread and its
// windows, as its message loop would.
void drainMessages();

// Empties the desktop's logs: its debugger lines, its list of posts and its
// DefRawInputProc calls. A debugger shows the lines and keeps none of them
// in the process; the desktop keeps every one until it is told.
void clearDesktopLogs();

}  // namespace scenario
