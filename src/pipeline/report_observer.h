// What became of each report and each of its contacts, for a host tool that
// says why a touch reached no window. The stages hand their own answers over
// as they make them; nothing is worked out again for the observer.
#pragma once

#include "families/family.h"
#include "platform/os.h"
#include "qxtouch.h"

#include <cstddef>
#include <cstdint>

// Why the dispatcher handed a report to no parser.
enum class UndecodedReport : std::uint8_t {
    unknownDevice,  // the device table does not hold it, even after a fresh enumeration
    otherVendor,    // a touch screen of a vendor whose reports the library does not decode
};

// One contact of a report as its stages left it.
struct DeliveredContact {
    const ContactSlot& slot;    // as the parser read it
    std::uint32_t fullScale;    // of the slot's raw coordinates
    const TouchPoint& contact;  // state and virtual-screen position
    os::WindowHandle under;     // windowUnderPoint of the position
    std::size_t touchRecords;   // touch windows that queued a record of it
    std::size_t gestureTracks;  // gesture windows whose track took it
    bool offMonitor;            // a raw value beyond the full scale left it off its monitor (digitizerToScreen)
};

// Runs on the input thread, inside the pass (`delivered` with the client tables'
// lock held, as the report's routing holds it): it must not block, throw or
// call the exported functions, and it must not reach the client tables.
class CQXReportObserver {
public:
    virtual void undecoded(os::DeviceHandle device, UndecodedReport why, std::uint32_t vendorId) noexcept = 0;
    // After the parser: the slots it read (`slots.empty` says why there are
    // none).
    virtual void parsed(os::DeviceHandle device, const ReportSlots& slots) noexcept = 0;
    // A lifted slot of a contact that is not down, which yields no record
    // (before the report's contacts are delivered).
    virtual void passedOver(os::DeviceHandle device, const ContactSlot& slot) noexcept = 0;
    virtual void delivered(const DeliveredContact& contact) noexcept = 0;

protected:
    ~CQXReportObserver() = default;
};

// Installs the observer from the next report on; null (the default, and what
// the DLL always has) removes it. The observer must outlive every pass that
// may have read it: remove it, then wait until the input thread is idle or
// stopped, before destroying it.
#ifdef QXTOUCH_TOOL_SERVICES
void observeReports(CQXReportObserver* observer) noexcept;
// The observer installed now, or null.
CQXReportObserver* reportObserver() noexcept;
#endif

// Calls `tell` with the observer where one is installed. The DLL's build has
// none (only tools install one): there the call is compiled out, and nothing
// of the observer is linked into the DLL.
template <typename Tell>
void tellReportObserver(const Tell& tell) noexcept {
#ifdef QXTOUCH_TOOL_SERVICES
    if (CQXReportObserver* const observer = reportObserver()) {
        tell(*observer);
    }
#else
    static_cast<void>(tell);
#endif
}
