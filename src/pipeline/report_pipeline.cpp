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
    static const wchar_t prefix[] = L"QXTOUCH: records dropped: out of memory (";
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

// A report's slots, or the contacts a device had down when it went.
constexpr std::size_t mostPlacedContacts = std::max(ReportSlots::capacity, ActiveContacts::idCount);

// Routes, then tracks, the pass's contacts in their order, then classifies,
// all in the caller's one hold of the client tables: a client that fetches
// sees the report whole or not at all. A run of ups goes window after window
// in each. What lies under a point does not depend on which registered
// window asks: routing and tracking share one answer, and one reading of
// each window. Only the window services that routing needs run in the hold,
// none that waits on another thread; the hit test ran before it, the posts
// and the debugger lines come after it.
void deliverInHold(ClientEntries& clients, ReportScratch& scratch, const PlacedPass& pass) {
    if (pass.routes) {
        const CQXWindowRects::CQXReportScope rects(scratch.windowRects);
        const PlacedContact* placed = pass.placed;
        const std::size_t count = pass.count;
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
                    observer.delivered(DeliveredContact{*p.slot, pass.fullScale, p.contact, p.under, records[i],
                                                        tracks[i], p.offMonitor});
                });
            }
        }
        const CQXStageMark mark(ReportStage::classification, 0);
        classifyGestures(clients, scratch);
    }
    if (pass.endsDevice) {
        forgetStrokesOf(clients, pass.device);
    }
}

// After the lock is released. `now` is the pass's time for the checks that
// run at most once a second.
void finishPass(const ReportDelivery& delivery, const PlacedPass& pass) {
    if (!pass.routes) {
        return;
    }
    ReportScratch& scratch = delivery.scratch;
    notifyClients(scratch);
    forgetGoneWindows(delivery.clients, scratch.goneWindows, scratch.queueDrops, pass.now);
    reportDropped(scratch.droppedRecords);
    scratch.queueDrops.report(pass.now);
}

// Publishes `pass` if the lock is had within a spin, or when `wait` says
// so, whatever it takes; then its notifications. False when it was not.
bool publishNow(const ReportDelivery& delivery, const PlacedPass& pass, bool wait) {
    const auto deliver = [&](ClientEntries& clients) { deliverInHold(clients, delivery.scratch, pass); };
    if (wait) {
        delivery.clients.publishReport(deliver);
    } else if (!delivery.clients.publishReportIfFree(deliver)) {
        return false;
    }
    finishPass(delivery, pass);
    return true;
}

// The carried passes, oldest first, each in a hold of its own as it would
// have been; when a client holds the lock, the rest stay carried and the
// client's release wakes the input window. True when none is left.
bool publishCarriedPasses(const ReportDelivery& delivery, bool wait) {
    CQXCarriedPasses& carried = delivery.carried;
    while (!carried.empty()) {
        const PlacedPass pass = carried.front();
        // A pass is published once: should it throw in its hold, it is
        // lost as a report that throws is, and the next one goes on.
        struct CQXTaken {
            CQXCarriedPasses& carried;
            bool taken;
            ~CQXTaken() {
                if (taken) carried.popFront();
            }
        } taken{carried, true};
        if (publishNow(delivery, pass, wait)) {
            continue;
        }
        // Asked before the last try: either that try has the lock, or the
        // holder lets go after the ask and posts the wake.
        delivery.clients.wakeOnRelease(delivery.inputWindow);
        if (publishNow(delivery, pass, false)) {
            continue;
        }
        taken.taken = false;
        return false;
    }
    return true;
}

// A pass of records, published at once unless a client holds the lock or
// passes wait before it; then carried behind them. Only when the carried
// passes fill their store does the input thread wait for the client, which
// keeps every record rather than drop it.
void publishPass(const ReportDelivery& delivery, const PlacedPass& pass) {
    if ((delivery.carried.empty() || publishCarriedPasses(delivery, false)) && publishNow(delivery, pass, false)) {
        return;
    }
    if (delivery.carried.carry(pass)) {
        publishCarriedPasses(delivery, false);
        return;
    }
    publishCarriedPasses(delivery, true);
    publishNow(delivery, pass, true);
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
    PlacedPass pass;
    pass.placed = placed.data();
    pass.count = count;
    pass.fullScale = slots.fullScale;
    pass.now = now;
    publishPass(delivery, pass);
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

// The ups and the letting go of the device's tracks go in one pass.
void endLostDevice(const ReportDelivery& delivery, os::DeviceHandle device, const ActiveContacts& lost) {
    // One reading for all of them: they all ended when the device went.
    const std::uint32_t tick = lost.empty() ? 0 : os::getTickCount();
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
    PlacedPass pass;
    pass.placed = placed.data();
    pass.count = count;
    pass.now = tick;
    pass.routes = count != 0;
    pass.endsDevice = true;
    pass.device = os::handleValue(device);
    publishPass(delivery, pass);
}

bool publishCarried(const ReportDelivery& delivery) { return publishCarriedPasses(delivery, false); }
