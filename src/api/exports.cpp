// The exported functions. None throws: everything below them reports
// failure by its result.
#include "api/digitizer_query.h"
#include "api/touch_manager.h"
#include "qxtouch.h"

#include <cstdint>

namespace {

// Forwards the C interface to the code that does the work. Apart from the version query, each
// function passes the one manager from touchManager(), with window arguments first narrowed by
// handleOf. No lock is taken here: the registry and digitizer functions take the manager's guard
// themselves.
const char versionText[] = QXTOUCH_VERSION_STRING;

// Window handles are 32-bit values on both backends.
os::WindowHandle handleOf(QXWindow window) {
    // On 64-bit builds the upper half is dropped: 0xFFFFFFFF80010002 becomes 0x80010002.
    return static_cast<os::WindowHandle>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)));
}

}  // namespace

extern "C" {

const char* QXTOUCH_CALL qxTouchGetVersion(void) { return versionText; }

bool QXTOUCH_CALL qxTouchInitialize(void) { return touchManager().input().start(); }

bool QXTOUCH_CALL qxTouchDeinitialize(void) { return touchManager().input().stop(); }

bool QXTOUCH_CALL qxTouchRegisterWindow(QXWindow window, bool gestures) {
    return touchManager().clients().registerWindow(handleOf(window), gestures);
}

void QXTOUCH_CALL qxTouchUnregisterWindow(QXWindow window) {
    touchManager().clients().unregisterWindow(handleOf(window));
}

void QXTOUCH_CALL qxTouchDefTouchProc(QXWindow window) { touchManager().clients().discardTouches(handleOf(window)); }

uint32_t QXTOUCH_CALL qxTouchGetTouchCount(QXWindow window) {
    return touchManager().clients().touchCount(handleOf(window));
}

uint32_t QXTOUCH_CALL qxTouchGetTouches(QXWindow window, TouchPoint* touches, uint32_t maximum) {
    return touchManager().clients().fetchTouches(handleOf(window), touches, maximum);
}

void QXTOUCH_CALL qxTouchDefGestureProc(QXWindow window) { touchManager().clients().discardGestures(handleOf(window)); }

uint32_t QXTOUCH_CALL qxTouchGetGestureCount(QXWindow window) {
    return touchManager().clients().gestureCount(handleOf(window));
}

uint32_t QXTOUCH_CALL qxTouchGetGestures(QXWindow window, GestureEvent* gestures, uint32_t maximum) {
    return touchManager().clients().fetchGestures(handleOf(window), gestures, maximum);
}

uint32_t QXTOUCH_CALL qxTouchGetDigitizerCount(void) { return touchManager().clients().digitizerCount(); }

uint32_t QXTOUCH_CALL qxTouchGetDigitizers(QXDigitizerInfo* digitizers, uint32_t maximum) {
    return copyDigitizers(touchManager().clients(), digitizers, maximum);
}

}  // extern "C"
