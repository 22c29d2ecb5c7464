#include "pipeline/report_pipeline.h"

#include "pipeline/contact_state.h"
#include "pipeline/report_observer.h"
#include "pipeline/report_stage.h"
#include "routing/gesture_classification.h"
#include "routing/gesture_tracks.h"
#include "routing/gone_windows.h"
#include "routing/notifications.h"
#include "routing/touch_routing.h"
#include "routing/window_geometry.h"
#include "transform/screen_transform.h"

#include <algorithm>
#include <array>

namespace {

// Once per report in which records were lost, so that a client missing a
// contact can see why without the output flooding. Built in a fixed buffer:
// memory has just run out.
void reportDropped(std::uint32_t& droppedRecords) noexcept {
    if (droppedRecords == 0) {
        return;
    }
    static const wchar_t prefix[] = L"QXTOUCH - records dropped: out of memory (";
    wchar_t text[sizeof(prefix) / sizeof(prefix[0]) + 16] = {};
    std::size_t length = 0;
    for (const wchar_t* c = prefix; *c != L'\0'; ++c) text[length++] = *c;
    wchar_t digits[12] = {};
    std::size_t count = 0;
    for (std::uint32_t n = droppedRecords; count == 0 || n != 0; n /= 10) {
        digits[count++] = static_cast<wchar_t>(L'0' + n % 10);
    }
    while (count != 0) text[length++] = digits[--count];
    text[length++] = L')';
    text[length++] = L'\n';
    os::outputDebugStringW(text);
    droppedRecords = 0;
}

// A contact of the report in hand with the window under it, found before
// the lock is taken. `slot` is the contact's as its report gave it, for the
// observer; null for an up the library made.
struct PlacedContact {
    TouchPoint contact;
    os::WindowHandle under;
    const ContactSlot* slot;
    bool offMonitor;
};

// A report's slots, or the contacts a device had down when it went.
constexpr std::size_t mostPlacedContacts = std::max(ReportSlots::capacity, ActiveContacts::idCount);

// Routes, then tracks, the report's contacts in their order, then
// classifies, all in one publishReport of the client tables: a client that
// fetches sees the report whole or not at all. A run of ups goes window
// after window in each. What lies under a point does not depend on which
// registered window asks: routing and tracking share one answer, and one
// reading of each window. Only the window services that routing needs run in
// the hold, none that waits on another thread; the hit test ran before it,
// the posts and the debugger lines come after it.
void deliverReport(const ReportDelivery& delivery, const PlacedContact* placed, std::size_t count,
                   std::uint32_t fullScale) {
    ReportScratch& scratch = delivery.scratch;
    delivery.clients.publishReport([&](ClientEntries& clients) {
        const auto markOf = [](ReportStage stage) {
            return [stage](std::size_t i) { return CQXStageMark(stage, static_cast<std::uint32_t>(i + 1)); };
        };
        std::array<std::size_t, mostPlacedContacts> records;
        std::array<std::size_t, mostPlacedContacts> tracks;
        routeTouches(clients, scratch, placed, count, markOf(ReportStage::routing), records.data());
        trackGestureContacts(clients, scratch, placed, count, markOf(ReportStage::tracking), tracks.data());
        for (std::size_t i = 0; i < count; ++i) {
            const PlacedContact& p = placed[i];
            if (p.slot != nullptr) {
                tellReportObserver([&](CQXReportObserver& observer) {
                    observer.delivered(
                        DeliveredContact{*p.slot, fullScale, p.contact, p.under, records[i], tracks[i], p.offMonitor});
                });
            }
        }
        const CQXStageMark mark(ReportStage::classification, 0);
        classifyGestures(clients, scratch);
    });
}

// After the lock is released. `now` is the pass's time for the checks that
// run at most once a second.
void finishPass(const ReportDelivery& delivery, std::uint32_t now) {
    ReportScratch& scratch = delivery.scratch;
    notifyClients(scratch);
    forgetGoneWindows(delivery.clients, scratch.goneWindows, scratch.queueDrops, now);
    reportDropped(scratch.droppedRecords);
    scratch.queueDrops.report(now);
}

// decodeSlot but for keeping the position, defined where the report's slots
// run: it runs for every slot of every report, and a call would cost a tenth
// of its work.
inline DecodedSlot placeSlot(const ContactSlot& slot, std::uint32_t fullScale, const ScreenPlacement& placement,
                             ActiveContacts& active, TouchPoint& contact) noexcept {
    DecodedSlot decoded;
    contact.contactId = slot.contactNumber + 1;
    contact.state = nextContactState(active, contact.contactId, slot.lifted);
    if (contact.state == noContactState) {
        decoded.record = false;
        return decoded;
    }
    decoded.offMonitor = digitizerToScreen(fullScale, slot.rawX, slot.rawY, placement, contact);
    return decoded;
}

void keepPosition(ActiveContacts& active, const TouchPoint& contact) noexcept {
    rememberPosition(active, contact.contactId, os::Point{contact.x, contact.y});
}

// Runs the report's slots and keeps `frame`, what its parser made of the
// device's frame, for the device's next report.
void runSlots(const ReportDelivery& delivery, const ReportSource& source, const ReportSlots& slots,
              const ReportFrame& frame, const std::uint32_t* arrival) {
    source.frame = frame;
    // The report's time for the checks that run at most once a second: the
    // tick of its last contact, read anew only for a report without one.
    std::uint32_t now = 0;
    bool timed = false;
    const CQXWindowRects::CQXReportScope rects(delivery.scratch.windowRects);
    std::array<PlacedContact, ReportSlots::capacity> placed;
    std::size_t count = 0;
    for (std::size_t i = 0; i < slots.count; ++i) {
        const ContactSlot& slot = slots.slots[i];
        PlacedContact& p = placed[count];
        p.contact = TouchPoint{};
        p.contact.device = os::handleValue(source.device);
        const DecodedSlot decoded =
            placeSlot(slot, slots.fullScale, source.placement, source.activeContacts, p.contact);
        if (!decoded.record) {
            tellReportObserver([&](CQXReportObserver& observer) { observer.passedOver(source.device, slot); });
            continue;
        }
        // The clock read as the report arrived serves its first contact.
        p.contact.tick = arrival != nullptr ? *arrival : os::getTickCount();
        // The position is read back only now, as decodeSlot would keep it:
        // read at once, it would wait for the transform's writes of it.
        keepPosition(source.activeContacts, p.contact);
        arrival = nullptr;
        now = p.contact.tick;
        timed = true;
        p.offMonitor = decoded.offMonitor;
        p.under = windowUnderPoint(os::Point{p.contact.x, p.contact.y});
        p.slot = &slot;
        ++count;
    }
    if (!timed) {
        now = arrival != nullptr ? *arrival : os::getTickCount();
    }
    deliverReport(delivery, placed.data(), count, slots.fullScale);
    finishPass(delivery, now);
}

// The ups of the contacts that were down on a device when it went.
void endContacts(const ReportDelivery& delivery, os::DeviceHandle device, const ActiveContacts& lost) {
    if (lost.empty()) {
        return;
    }
    // One reading for all of them: they all ended when the device went.
    const std::uint32_t tick = os::getTickCount();
    const CQXWindowRects::CQXReportScope rects(delivery.scratch.windowRects);
    std::array<PlacedContact, ActiveContacts::idCount> placed;
    std::size_t count = 0;
    for (const auto& [contactId, position] : lost) {
        PlacedContact& p = placed[count++];
        p.contact = TouchPoint{};
        p.contact.device = os::handleValue(device);
        p.contact.tick = tick;
        p.contact.contactId = contactId;
        p.contact.state = TOUCH_UP;
        p.contact.x = position.x;
        p.contact.y = position.y;
        p.under = windowUnderPoint(os::Point{position.x, position.y});
        p.slot = nullptr;
        p.offMonitor = false;
    }
    deliverReport(delivery, placed.data(), count, 0);
    finishPass(delivery, tick);
}

}  // namespace

void runReport(const ReportDelivery& delivery, const ReportSource& source, const std::uint8_t* report,
               std::uint32_t size, const std::uint32_t* arrival) {
    ReportSlots slots;
    const ReportFrame frame = source.family.parse(report, size, source.frame, slots);
    tellReportObserver([&](CQXReportObserver& observer) { observer.parsed(source.device, slots); });
    runSlots(delivery, source, slots, frame, arrival);
}

DecodedSlot decodeSlot(const ContactSlot& slot, std::uint32_t fullScale, const ScreenPlacement& placement,
                       ActiveContacts& active, TouchPoint& contact) noexcept {
    const DecodedSlot decoded = placeSlot(slot, fullScale, placement, active, contact);
    if (decoded.record) {
        keepPosition(active, contact);
    }
    return decoded;
}

void endLostDevice(const ReportDelivery& delivery, os::DeviceHandle device, const ActiveContacts& lost) {
    endContacts(delivery, device, lost);
    delivery.clients.publishReport(
        [&](ClientEntries& clients) noexcept { forgetStrokesOf(clients, os::handleValue(device)); });
}
