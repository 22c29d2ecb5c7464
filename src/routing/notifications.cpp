#include "routing/notifications.h"

#include "qxtouch.h"

namespace {

// A post that fails because the window is gone marks it for removal; one
// that fails for another reason (its thread's queue is full) is not retried,
// and the window keeps its entry and its records.
void postToEach(GoneWindows& gone, TQXFlatSet<os::WindowHandle>& windows, std::uint32_t message) {
    for (const os::WindowHandle window : windows) {
        if (!os::postMessageW(window, message, 0, 0) && os::getLastError() == os::errorInvalidWindowHandle) {
            gone.note(window);
        }
    }
    windows.clear();
}

}  // namespace

void notifyClients(ReportScratch& scratch) {
    postToEach(scratch.goneWindows, scratch.touchNotifySet, QXM_TOUCHDATA);
    postToEach(scratch.goneWindows, scratch.gestureNotifySet, QXM_GESTUREDATA);
}
