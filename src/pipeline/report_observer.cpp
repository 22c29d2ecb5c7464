/*
 * Holds the one observer pointer; the release store and acquire load let a reader see the observer
 * fully built.
 */
#include "pipeline/report_observer.h"

#include <atomic>

namespace {

std::atomic<CQXReportObserver*> installed{nullptr};

}  // namespace

void observeReports(CQXReportObserver* observer) noexcept { installed.store(observer, std::memory_order_release); }

CQXReportObserver* reportObserver() noexcept { return installed.load(std::memory_order_acquire); }
