// Copies out, on the input thread, what the library's stages made of each
// report, for the replay's own thread, which says why a report reached no
// window (why.h).
#pragma once

#include "families/family.h"
#include "pipeline/report_observer.h"
#include "qxtouch.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace replay {

// One stage's answer, in the order the stages gave them.
struct ReportFate {
    enum class Stage : std::uint8_t { undecoded, parsed, passedOver, delivered };
    Stage stage = Stage::parsed;
    // undecoded
    UndecodedReport undecoded = UndecodedReport::unknownDevice;
    std::uint32_t vendorId = 0;
    // parsed
    EmptyReport empty = EmptyReport::notEmpty;
    std::size_t slots = 0;
    // passedOver and delivered
    ContactSlot slot{};
    std::uint32_t fullScale = 0;
    TouchPoint contact{};
    os::WindowHandle under{};
    std::size_t touchRecords = 0;
    std::size_t gestureTracks = 0;
    bool offMonitor = false;
};

class CQXReportWitness final : public CQXReportObserver {
public:
    // Installs itself as the library's observer; the destructor removes it.
    // Destroy it only while the input thread is idle or stopped.
    CQXReportWitness();
    ~CQXReportWitness();
    CQXReportWitness(const CQXReportWitness&) = delete;
    CQXReportWitness& operator=(const CQXReportWitness&) = delete;

    void undecoded(os::DeviceHandle device, UndecodedReport why, std::uint32_t vendorId) noexcept override;
    void parsed(os::DeviceHandle device, const ReportSlots& slots) noexcept override;
    void passedOver(os::DeviceHandle device, const ContactSlot& slot) noexcept override;
    void delivered(const DeliveredContact& contact) noexcept override;

    // Hands over what was seen since the last call and empties it; `fates` is
    // replaced. False when some answer could not be kept (memory ran out).
    bool take(std::vector<ReportFate>& fates);

private:
    void keep(const ReportFate& fate) noexcept;

    std::mutex mutex_;
    std::vector<ReportFate> pending_;
    bool lost_ = false;
};

}  // namespace replay
