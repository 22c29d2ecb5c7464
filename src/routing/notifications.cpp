#include "routing/notifications.h"

#include "qxtouch.h"

namespace {

void postToEach(TQXFlatSet<os::WindowHandle>& windows, std::uint32_t message) {
    for (const os::WindowHandle window : windows) {
        os::postMessageW(window, message, 0, 0);
    }
    windows.clear();
}

}  // namespace

void notifyClients(CQXTouchManager& manager) {
    postToEach(manager.touchNotifySet, QXM_TOUCHDATA);
    postToEach(manager.gestureNotifySet, QXM_GESTUREDATA);
}
