// One report's pass through the pipeline, in the one order both families
// share: for each contact its state, its screen position, touch routing and
// the gesture tracks; then classification and the notifications.
#pragma once

#include "api/touch_manager.h"
#include "decode/contact_slots.h"

void runReport(CQXTouchManager& manager, os::DeviceHandle device, const ReportSlots& slots);
