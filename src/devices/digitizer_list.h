// The device table as callers of the library see it: a copy that the input
// thread publishes under the lock after every change to the table, so that
// any thread can read a consistent list while the input thread goes on.
#pragma once

#include "core/touch_manager.h"
#include "qxtouch.h"

// One digitizer of the table as qxTouchGetDigitizers hands it out, its size
// field set to the library's own size.
QXDigitizerInfo describeDigitizer(os::DeviceHandle device, const DigitizerInfo& info);

// Replaces the published list with the table as it is now. The new list is
// built before the lock is taken, and only swapped in under it. Out of memory
// for the new list leaves the old one, which the next change replaces.
void publishDigitizers(CQXTouchManager& manager) noexcept;

// Empties the published list: the input thread is ending, and a stopped
// library knows no digitizer.
void withdrawDigitizers(CQXTouchManager& manager) noexcept;
