/* The public header as a client sees it, compiled as every C and C++
 * standard a client may write in (C89 on, C++98 on) with -Wall -Wextra
 * -pedantic -Werror: every declaration used as a caller would, in the subset
 * of C89 that is also C++98. On Windows the socket and system headers follow
 * it, which <windows.h> before <winsock2.h> would make clash. */
#include "qxtouch.h"

#if defined(_WIN32)
#include <winsock2.h>
/* and only then, as winsock2.h asks: */
#include <windows.h>
#endif

#include <stddef.h>

/* The header's version is the project's. */
#if QXTOUCH_VERSION_MAJOR != QXTOUCH_EXPECTED_VERSION_MAJOR || QXTOUCH_VERSION_MINOR != QXTOUCH_EXPECTED_VERSION_MINOR
#error "QXTOUCH_VERSION_MAJOR and QXTOUCH_VERSION_MINOR differ from the project's version"
#endif

/* Each pointer type takes its function without a cast: a type that differs
 * in a result, an argument or the calling convention is an error here. */
typedef struct Functions {
    PFN_qxTouchGetVersion getVersion;
    PFN_qxTouchInitialize initialize;
    PFN_qxTouchDeinitialize deinitialize;
    PFN_qxTouchRegisterWindow registerWindow;
    PFN_qxTouchUnregisterWindow unregisterWindow;
    PFN_qxTouchDefTouchProc defTouchProc;
    PFN_qxTouchGetTouchCount getTouchCount;
    PFN_qxTouchGetTouches getTouches;
    PFN_qxTouchDefGestureProc defGestureProc;
    PFN_qxTouchGetGestureCount getGestureCount;
    PFN_qxTouchGetGestures getGestures;
    PFN_qxTouchGetDigitizerCount getDigitizerCount;
    PFN_qxTouchGetDigitizers getDigitizers;
} Functions;

static const Functions functions = {&qxTouchGetVersion,      &qxTouchInitialize,       &qxTouchDeinitialize,
                                    &qxTouchRegisterWindow,  &qxTouchUnregisterWindow, &qxTouchDefTouchProc,
                                    &qxTouchGetTouchCount,   &qxTouchGetTouches,       &qxTouchDefGestureProc,
                                    &qxTouchGetGestureCount, &qxTouchGetGestures,     &qxTouchGetDigitizerCount,
                                    &qxTouchGetDigitizers};

#ifdef __cplusplus
extern "C" {
#endif
int qxtouchHeaderCheck(QXWindow window);
#ifdef __cplusplus
}
#endif

int qxtouchHeaderCheck(QXWindow window) {
    TouchPoint touches[4];
    GestureEvent gestures[4];
    QXDigitizerInfo digitizers[2];
    uint32_t n;
    QXBool ok;
    const char* version = qxTouchGetVersion();
    const char* expected = QXTOUCH_VERSION_STRING;
#if defined(_WIN32)
    /* A window of the system's own type goes in as it is. */
    HWND own = (HWND)window;
    window = own;
#endif
    ok = qxTouchInitialize();
    ok = qxTouchRegisterWindow(window, 0) && ok;
    ok = functions.registerWindow(window, 1) && ok;
    n = qxTouchGetTouchCount(window) + functions.getGestureCount(window);
    n += qxTouchGetTouches(window, touches, 4);
    n += functions.getGestures(window, gestures, 4);
    qxTouchDefTouchProc(window);
    functions.defGestureProc(window);
    qxTouchUnregisterWindow(window);
    digitizers[0].size = (uint32_t)sizeof(QXDigitizerInfo);
    n += qxTouchGetDigitizerCount();
    n += functions.getDigitizers(digitizers, 2) == QXTOUCH_REFUSED ? 0u : 1u;
    n += digitizers[0].family == DIGITIZER_FAMILY_0596 || digitizers[0].family == DIGITIZER_FAMILY_0EEF ||
         digitizers[0].placementSource == PLACED_BY_CONFIGURATION;
    n += (uint32_t)sizeof(digitizers[0].monitorName) - QXTOUCH_MONITOR_NAME_CHARS;
    n += QXTOUCH_DEVICE_HANDLE(touches[0].device) == QXTOUCH_DEVICE_HANDLE(digitizers[0].device);
    ok = qxTouchDeinitialize() && ok;
    return (int)n + (ok ? 1 : 0) + (version != NULL) + (expected[0] == '0') + TOUCH_DOWN + TOUCH_MOVE + TOUCH_UP +
           GESTURE_BEGIN + GESTURE_UPDATE + GESTURE_END + GESTURE_IN_PLACE + GESTURE_DOWN_LEFT + QXM_TOUCHDATA +
           QXM_GESTUREDATA + (QXTOUCH_QUEUE_LIMIT == 65536);
}
