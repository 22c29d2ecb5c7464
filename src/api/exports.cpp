// The exported functions. None throws: everything below them reports
// failure by its result.
#include "api/client_registry.h"
#include "api/digitizer_query.h"
#include "core/touch_manager.h"
#include "input/input_lifecycle.h"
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

bool QXTOUCH_CALL qxTouchInitialize(void) { return startInput(touchManager()); }

bool QXTOUCH_CALL qxTouchDeinitialize(void) { return stopInput(touchManager()); }

bool QXTOUCH_CALL qxTouchRegisterWindow(QXWindow window, bool gestures) {
    // The flag picks one table, so a window wanting both kinds registers twice.
    return registerWindow(touchManager(), handleOf(window), gestures);
}

void QXTOUCH_CALL qxTouchUnregisterWindow(QXWindow window) { unregisterWindow(touchManager(), handleOf(window)); }

void QXTOUCH_CALL qxTouchDefTouchProc(QXWindow window) { discardTouches(touchManager(), handleOf(window)); }

uint32_t QXTOUCH_CALL qxTouchGetTouchCount(QXWindow window) { return touchCount(touchManager(), handleOf(window)); }

uint32_t QXTOUCH_CALL qxTouchGetTouches(QXWindow window, TouchPoint* touches, uint32_t maximum) {
    // A null array returns 0 and leaves the records queued.
    return fetchTouches(touchManager(), handleOf(window), touches, maximum);
}

void QXTOUCH_CALL qxTouchDefGestureProc(QXWindow window) { discardGestures(touchManager(), handleOf(window)); }

uint32_t QXTOUCH_CALL qxTouchGetGestureCount(QXWindow window) {
    return gestureCount(touchManager(), handleOf(window));
}

uint32_t QXTOUCH_CALL qxTouchGetGestures(QXWindow window, GestureEvent* gestures, uint32_t maximum) {
    // With 5 events queued and maximum 3, this returns 3 and leaves 2.
    return fetchGestures(touchManager(), handleOf(window), gestures, maximum);
}

uint32_t QXTOUCH_CALL qxTouchGetDigitizerCount(void) { return digitizerCount(touchManager()); }

uint32_t QXTOUCH_CALL qxTouchGetDigitizers(QXDigitizerInfo* digitizers, uint32_t maximum) {
    // With 3 screens and maximum 2, two entries are written and 3 is returned.
    return copyDigitizers(touchManager(), digitizers, maximum);
}

}  // extern "C"
