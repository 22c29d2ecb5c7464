// The device table as callers of the library see it: the list that the
// input thread publishes in the client tables after every change to the
// table, so that any thread can read a consistent list while the input
// thread goes on.
#pragma once

#include "devices/digitizer_info.h"
#include "platform/os.h"
#include "qxtouch.h"

#include <vector>

// One digitizer of the table as qxTouchGetDigitizers hands it out, its size
// field set to the library's own size.
QXDigitizerInfo describeDigitizer(os::DeviceHandle device, const DigitizerInfo& info);

// The whole table so described, in its order. Throws std::bad_alloc when
// there is no memory for the list.
std::vector<QXDigitizerInfo> describeDigitizers(const DeviceTable& table);
