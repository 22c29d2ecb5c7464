#include "pipeline/report_observer.h"

#include <atomic>

namespace {

std::atomic<ReportObserver*> installed{nullptr};

}  // namespace

void observeReports(ReportObserver* observer) noexcept { installed.store(observer, std::memory_order_release); }

ReportObserver* reportObserver() noexcept { return installed.load(std::memory_order_acquire); }
