// The classification observer, in the tools' build of the core only.
#include "routing/classification_observer.h"

#include <atomic>

namespace {

std::atomic<ClassificationObserver*> installedObserver{nullptr};

}  // namespace

void observeClassification(ClassificationObserver* observer) noexcept {
    installedObserver.store(observer, std::memory_order_release);
}

ClassificationObserver* classificationObserver() noexcept { return installedObserver.load(std::memory_order_acquire); }
