// A backend takes the seam and its own headers, and nothing else: not the
// library's support, nor the other backend.
#include "platform/os.h"
#include "platform/sim/state.h"
#include "platform/win32/win32_handles.h"
#include "support/guard_lock.h"
