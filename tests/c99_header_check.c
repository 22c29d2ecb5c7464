/* A C99 program against the public header: it must compile cleanly with
 * -std=c99 -pedantic-errors, and use every declaration as a C caller would. */
#include "qxtouch.h"

#include <stddef.h>

int qxtouchHeaderCheck(QXWindow window) {
    TouchPoint touches[4];
    GestureEvent gestures[4];
    uint32_t n;
    const char *version = qxTouchGetVersion();
    bool ok = qxTouchInitialize();
    ok = qxTouchRegisterWindow(window, false) && ok;
    ok = qxTouchRegisterWindow(window, true) && ok;
    n = qxTouchGetTouchCount(window) + qxTouchGetGestureCount(window);
    n += qxTouchGetTouches(window, touches, 4);
    n += qxTouchGetGestures(window, gestures, 4);
    qxTouchDefTouchProc(window);
    qxTouchDefGestureProc(window);
    qxTouchUnregisterWindow(window);
    ok = qxTouchDeinitialize() && ok;
    return (int)n + (ok ? 1 : 0) + (version != NULL) + TOUCH_DOWN + TOUCH_MOVE + TOUCH_UP + GESTURE_BEGIN +
           GESTURE_UPDATE + GESTURE_END + GESTURE_IN_PLACE + GESTURE_DOWN_LEFT + QXM_TOUCHDATA + QXM_GESTUREDATA;
}
