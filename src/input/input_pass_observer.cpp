// The input-pass observer, in the tools' build of the core only.
#include "input/input_pass_observer.h"

#include <atomic>

namespace {

std::atomic<CQXInputPassObserver*> installedObserver{nullptr};

}  // namespace

void observeInputPasses(CQXInputPassObserver* observer) noexcept {
    installedObserver.store(observer, std::memory_order_release);
}

CQXInputPassObserver* inputPassObserver() noexcept { return installedObserver.load(std::memory_order_acquire); }
