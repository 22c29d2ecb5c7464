/*
 * Turns each observer callback into one ReportFate and queues it under a mutex until take() swaps
 * the queue out. A callback fills in just what its stage knows, so the stage tells which fields
 * hold more than defaults.
 */
#include "report_witness.h"

namespace replay {

CQXReportWitness::CQXReportWitness() { observeReports(this); }

CQXReportWitness::~CQXReportWitness() { observeReports(nullptr); }

void CQXReportWitness::keep(const ReportFate& fate) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    try {
        pending_.push_back(fate);
    } catch (...) {
        // An exception leaving a noexcept function would end the program, so the fate is dropped
        // and the loss remembered until the next take().
        lost_ = true;
    }
}

void CQXReportWitness::undecoded(os::DeviceHandle, UndecodedReport why, std::uint32_t vendorId) noexcept {
    ReportFate fate;
    fate.stage = ReportFate::Stage::undecoded;
    fate.undecoded = why;
    fate.vendorId = vendorId;
    keep(fate);
}

void CQXReportWitness::parsed(os::DeviceHandle, const ReportSlots& slots) noexcept {
    ReportFate fate;
    fate.stage = ReportFate::Stage::parsed;
    fate.empty = slots.empty;
    fate.slots = slots.count;
    fate.fullScale = slots.fullScale;
    keep(fate);
}

void CQXReportWitness::passedOver(os::DeviceHandle, const ContactSlot& slot) noexcept {
    ReportFate fate;
    fate.stage = ReportFate::Stage::passedOver;
    fate.slot = slot;
    keep(fate);
}

void CQXReportWitness::delivered(const DeliveredContact& contact) noexcept {
    ReportFate fate;
    fate.stage = ReportFate::Stage::delivered;
    fate.slot = contact.slot;
    fate.fullScale = contact.fullScale;
    fate.contact = contact.contact;
    fate.under = contact.under;
    fate.touchRecords = contact.touchRecords;
    fate.gestureTracks = contact.gestureTracks;
    fate.offMonitor = contact.offMonitor;
    keep(fate);
}

bool CQXReportWitness::take(std::vector<ReportFate>& fates) {
    // Cleared before the swap, so that pending_ comes back empty but with the caller's capacity to
    // fill again.
    fates.clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    fates.swap(pending_);
    const bool complete = !lost_;
    // Reset under the same lock as the swap, so one call alone reports a loss.
    lost_ = false;
    return complete;
}

}  // namespace replay
