/* A C99 application of qxtouch.dll: the public header compiles as strict C99
 * (-std=c99 -pedantic-errors), and the program links with the import library
 * and runs against the DLL. */
#include "qxtouch.h"

#include <stdio.h>
#include <string.h>

/* Takes one window through the DLL's calls in the order an application makes them: initialize,
   register, fetch, pass on to the default procedures, unregister, deinitialize. No input is sent,
   so the counts and fetches are expected to give 0. A failed check prints its message and adds to
   the counter, and the run goes on; the exit code comes from that counter at the end. */
static int failures = 0;

/* C99 has no built-in bool and this file does not include stdbool.h, so the type has to come in
   through qxtouch.h. */
static void check(bool condition, const char *what) {
    if (!condition) {
        fprintf(stderr, "c99 client: %s\n", what);
        ++failures;
    }
}

int main(void) {
    TouchPoint touches[3];
    GestureEvent gestures[3];
    HWND window = CreateWindowExW(0, L"STATIC", L"c99", WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    const char *version = qxTouchGetVersion();

    check(window != NULL, "no window to register");
    check(strcmp(version, "0.14") == 0, "version is not 0.14");
    /* Compares pointers, not text: a second call must return the same string. */
    check(qxTouchGetVersion() == version, "version string moved");
    check(QXM_TOUCHDATA == 0x470 && QXM_GESTUREDATA == 0x471, "message numbers");
    check(TOUCH_DOWN == 1 && TOUCH_MOVE == 2 && TOUCH_UP == 4, "touch states");
    check(GESTURE_BEGIN == 1 && GESTURE_UPDATE == 0 && GESTURE_END == 4, "gesture phases");
    check(GESTURE_IN_PLACE == 1 && GESTURE_DOWN_LEFT == 13, "gesture codes");

    check(qxTouchInitialize(), "qxTouchInitialize failed");
    check(qxTouchRegisterWindow(window, false), "register for touches");
    check(qxTouchRegisterWindow(window, true), "register for gestures");
    check(qxTouchGetTouchCount(window) == 0, "touch count");
    check(qxTouchGetTouches(window, touches, 3) == 0, "touch fetch");
    qxTouchDefTouchProc(window);
    check(qxTouchGetGestureCount(window) == 0, "gesture count");
    check(qxTouchGetGestures(window, gestures, 3) == 0, "gesture fetch");
    qxTouchDefGestureProc(window);
    qxTouchUnregisterWindow(window);
    check(qxTouchDeinitialize(), "qxTouchDeinitialize found no thread");

    DestroyWindow(window);
    if (failures == 0) printf("c99 client: ok\n");
    return failures == 0 ? 0 : 1;
}
