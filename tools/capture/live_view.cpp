/*
 * Turns raw reports into printed lines, keeping a frame and a set of active contacts per device
 * between calls. A report goes through its family's parser, which yields slots, and each slot is
 * then decoded against the contacts already active. Reports of one device must therefore be passed
 * in the order they arrived. Removing a device drops its state, so a later report under the same
 * handle starts afresh.
 */
#include "live_view.h"

#include "common/printed_text.h"
#include "pipeline/report_pipeline.h"
#include "routing/window_geometry.h"

#include <string>

namespace capture {

namespace {

const char* stateWord(std::int32_t state) {
    switch (state) {
        case TOUCH_DOWN: return "down";
        case TOUCH_MOVE: return "move";
        case TOUCH_UP: return "up";
        default: return "?";
    }
}

// The switch has no default and the break leads to the empty string, so notEmpty and any value
// outside the list both yield "".
const char* emptyWords(EmptyReport empty) {
    switch (empty) {
        case EmptyReport::noWholeSlot: return "no whole slot";
        case EmptyReport::reportId: return "a report id without contacts";
        case EmptyReport::zeroCount: return "count 0, no frame to continue";
        case EmptyReport::negativeCount: return "a negative count";
        case EmptyReport::everySlotEmpty: return "every slot empty";
        case EmptyReport::notEmpty: break;
    }
    return "";
}

}  // namespace

void CQXLiveView::report(const CapturedDigitizer& digitizer, const std::uint8_t* bytes, std::uint32_t size,
                         std::uint32_t tick) {
    const std::string head = std::to_string(tick) + " " + digitizer.id;
    const DigitizerFamilyTraits* family = traitsOf(digitizer.info.family);
    if (family == nullptr) {
        out_ << head << ": vendor " << tools::hexId(digitizer.info.vendorId) << ", not decoded" << std::endl;
        return;
    }
    // The first report of a device creates its entry here. A device without a family has returned
    // already and gets none.
    DeviceState& state = devices_[os::handleValue(digitizer.device)];
    ReportSlots slots;
    // The parser receives the previous frame and its result replaces it, even when the report
    // turns out to hold no contacts, because a later report may continue that frame.
    state.frame = family->parse(bytes, size, state.frame, slots);
    if (slots.count == 0) {
        out_ << head << ": no contacts (" << emptyWords(slots.empty) << ")" << std::endl;
        return;
    }
    for (std::size_t i = 0; i < slots.count; ++i) {
        const ContactSlot& slot = slots.slots[i];
        TouchPoint contact{};
        // The slot is decoded against this device's active contacts. When no record results, the
        // line still shows the raw position, and the remaining slots are processed as usual.
        if (!decodeSlot(slot, slots.fullScale, digitizer.info, state.active, contact).record) {
            out_ << head << " contact " << contact.contactId << " lifted but not down, no record raw " << slot.rawX
                 << "," << slot.rawY << '\n';
            continue;
        }
        // The window is looked up at the contact's screen position while the line is being
        // written, so it reflects the desktop at that moment.
        const os::WindowHandle under = windowUnderPoint(os::Point{contact.x, contact.y});
        out_ << head << " contact " << contact.contactId << " " << stateWord(contact.state) << " raw " << slot.rawX
             << "," << slot.rawY << " screen " << contact.x << "," << contact.y << " window "
             << (under == os::nullWindow ? std::string("none") : tools::hexId(os::handleValue(under)));
        out_ << '\n';
    }
    // A technician watches it live: each report shows as it comes.
    out_.flush();
}

// Erasing a handle that has no entry does nothing, so this may be called for a device that never
// reported.
void CQXLiveView::removed(os::DeviceHandle device) { devices_.erase(os::handleValue(device)); }

}  // namespace capture
