// One report's pass through the pipeline, in the one order both families
// share and the one place it is written: the family's parser, then for each
// contact its state, its screen position and the window under it; then, in
// one hold of the client tables' lock, each contact's touch routing and
// gesture tracks and the classification; then the notifications. A report
// that finds the lock held by a client is carried over, behind any other
// carried report, and published once the client lets go: the input thread
// never sleeps on a client.
#pragma once

#include "clients/client_tables.h"
#include "core/active_contacts.h"
#include "families/family.h"
#include "pipeline/carried_passes.h"
#include "pipeline/contact_state.h"
#include "platform/os.h"
#include "routing/report_scratch.h"
#include "transform/screen_transform.h"

#include <cstdint>

// Where a report's records go: the client tables the application reads, and
// the input thread's scratch that routing writes on the way; the reports
// carried over, and the input window, which a client's release wakes (none:
// carried reports wait for the next report).
struct ReportDelivery {
    CQXClientTables& clients;
    ReportScratch& scratch;
    CQXCarriedPasses& carried;
    os::WindowHandle inputWindow;
};

// The digitizer a report came from, as the dispatcher found it in the device
// table: its family's row, where it is placed, the contacts down on it and
// the hybrid frame its reports are in, both of which the report updates.
struct ReportSource {
    os::DeviceHandle device;
    const DigitizerFamilyTraits& family;
    const ScreenPlacement& placement;
    ActiveContacts& activeContacts;
    ReportFrame& frame;
};

// One report of `source` (report id first, `size` bytes as the system gave
// them): the family's parser reads its slots from the bytes and the
// device's frame, then the slots run in that order, and the frame the
// parser returned is kept for the device's next report. `arrival`, when
// given, is the tick count read as the report arrived: the report's first
// reading of the clock is that one rather than a new one.
void runReport(const ReportDelivery& delivery, const ReportSource& source, const std::uint8_t* report,
               std::uint32_t size, const std::uint32_t* arrival = nullptr);

// `device` went away (it was unplugged, or the device list no longer has
// it), and `lost` are its contacts that were still down: each gets an up at
// its last screen position, stamped with the tick count read now, routed and
// tracked as a decoded up; then classification and the notifications run
// as after a report (none of this when `lost` is empty). In the same hold
// the gesture windows let go of the device's tracks: its handle never comes
// back.
void endLostDevice(const ReportDelivery& delivery, os::DeviceHandle device, const ActiveContacts& lost);

// Publishes the carried reports, oldest first, each in a hold of its own
// with its notifications after it, for as long as no client holds the lock;
// true when none is left, otherwise the client's release will wake the input
// window. Every report does the same before its own.
bool publishCarried(const ReportDelivery& delivery);

// What decodeSlot made of a slot, besides the contact it wrote.
struct DecodedSlot {
    // False for a lifted slot of a contact that is not down: no record, and
    // the contact was not placed (nextContactState).
    bool record = true;
    // The transform left a raw value beyond the full scale where it fell,
    // beyond the digitizer's monitor (digitizerToScreen).
    bool offMonitor = false;
};

// One slot of a report of a digitizer on `placement`: its contact id, down,
// move or up against `active`, and its virtual-screen position, which
// `active` keeps; what runReport does with each slot before routing it. A
// slot that yields no record gets its contact id and state 0 only.
// Allocates nothing: the active contacts are a fixed set.
DecodedSlot decodeSlot(const ContactSlot& slot, std::uint32_t fullScale, const ScreenPlacement& placement,
                       ActiveContacts& active, TouchPoint& contact) noexcept;
