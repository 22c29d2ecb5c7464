// The classification observer, in the tools' build of the core only.
#include "routing/classification_observer.h"

#include <atomic>

namespace {

std::atomic<CQXClassificationObserver*> installedObserver{nullptr};

}  // namespace

void observeClassification(CQXClassificationObserver* observer) noexcept {
    installedObserver.store(observer, std::memory_order_release);
}

CQXClassificationObserver* classificationObserver() noexcept { return installedObserver.load(std::memory_order_acquire); }
