// One report's pass through the pipeline, in the one order both families
// share: for each contact its state, its screen position, touch routing and
// the gesture tracks; then classification and the notifications.
#pragma once

#include "core/touch_manager.h"
#include "decode/contact_slots.h"
#include "decode/report_frame.h"

// The hybrid frame the device's reports are in; none for a device the table
// does not hold.
ReportFrame frameOf(const CQXTouchManager& manager, os::DeviceHandle device);
// Runs the report's slots and keeps `frame`, what its parser made of the
// device's frame, for the device's next report.
void runReport(CQXTouchManager& manager, os::DeviceHandle device, const ReportSlots& slots, const ReportFrame& frame);

// The contacts of `device` that were still down when it went away (it was
// unplugged, or the device list no longer has it): each gets an up at its
// last screen position, stamped with the tick count read now, routed and
// tracked as a decoded up; then classification and the notifications run
// as after a report. Nothing runs when `lost` is empty.
void endLostContacts(CQXTouchManager& manager, os::DeviceHandle device, const ActiveContacts& lost);
