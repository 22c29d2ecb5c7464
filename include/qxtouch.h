/*
 * qxtouch: multi-touch input and stroke gestures straight from USB HID
 * touch-screen digitizers.
 *
 * Register a window with qxTouchRegisterWindow and start the library with
 * qxTouchInitialize. After every input report that brought it something, the
 * window is posted QXM_TOUCHDATA (touches) or QXM_GESTUREDATA (gestures); it
 * then fetches its records with qxTouchGetTouches / qxTouchGetGestures or
 * throws them away with qxTouchDefTouchProc / qxTouchDefGestureProc.
 *
 * Usable from C99 and C++. All functions use the C calling convention.
 */
#ifndef QXTOUCH_H
#define QXTOUCH_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* A window handle (HWND). The library's own sources see only the opaque
 * type and never include <windows.h>; applications get the real HWND. On the
 * host, windows of the simulated desktop have 32-bit handle values. */
#if defined(_WIN32) && !defined(QXTOUCH_NO_WINDOWS_H)
#include <windows.h>
typedef HWND QXWindow;
#else
typedef struct HWND__ *QXWindow;
#endif

#if defined(_WIN32)
#define QXTOUCH_CALL __cdecl
#else
#define QXTOUCH_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Posted (never sent) to a window once per input report that queued records for it. */
#define QXM_TOUCHDATA 0x0470   /* WM_USER + 0x70 */
#define QXM_GESTUREDATA 0x0471 /* WM_USER + 0x71 */

/* TouchPoint.state: exactly one of these. */
enum {
    TOUCH_DOWN = 1, /* first report of a contact */
    TOUCH_MOVE = 2, /* still touching */
    TOUCH_UP = 4    /* lifted; the contact's last record */
};

/* GestureEvent.phase. The update phase is 0. */
enum {
    GESTURE_BEGIN = 1,
    GESTURE_UPDATE = 0,
    GESTURE_END = 4
};

/* GestureEvent.code. "Below" strokes bow toward the bottom of the screen. */
enum {
    GESTURE_IN_PLACE = 1,
    GESTURE_UP = 2,
    GESTURE_DOWN = 3,
    GESTURE_RIGHT = 4,
    GESTURE_LEFT = 5,
    GESTURE_UP_RIGHT = 6,
    GESTURE_UP_LEFT = 7,
    GESTURE_DOWN_RIGHT_BELOW = 8,
    GESTURE_DOWN_LEFT_BELOW = 9,
    GESTURE_UP_RIGHT_BELOW = 10,
    GESTURE_DOWN_RIGHT = 11,
    GESTURE_UP_LEFT_BELOW = 12,
    GESTURE_DOWN_LEFT = 13
};

/* One contact of one digitizer at one moment; 24 bytes. */
typedef struct TouchPoint {
    int32_t x;         /* client x of the receiving window, 0 ... window width */
    int32_t y;         /* client y, 0 ... window height, growing downward */
    uint32_t device;   /* raw-input device handle of the digitizer (HANDLE value) */
    int32_t contactId; /* 1 ... 256; unique among the contacts down on one device */
    int32_t state;     /* TOUCH_DOWN, TOUCH_MOVE or TOUCH_UP */
    uint32_t tick;     /* GetTickCount when the contact was decoded; wraps */
} TouchPoint;

/* One event of a recognised stroke; 24 bytes. */
typedef struct GestureEvent {
    int32_t x;         /* client x: first sample for GESTURE_BEGIN, newest otherwise */
    int32_t y;         /* client y of the same sample */
    int32_t contactId; /* the stroke's contact id (not a device handle) */
    int32_t phase;     /* GESTURE_BEGIN, GESTURE_UPDATE or GESTURE_END */
    int32_t code;      /* GESTURE_IN_PLACE ... GESTURE_DOWN_LEFT */
    float speed;       /* client pixels per millisecond of the classified slice;
                        * 0.0 when the slice's first and last samples share a tick
                        * (duration 0), never infinity or NaN */
} GestureEvent;

/* The layouts are part of the interface: checked at compile time in C and
 * C++. C99 has no static assertion, so there an array of negative size
 * stands in for one. */
#if defined(__cplusplus)
#define QXTOUCH_STATIC_ASSERT(condition, text) static_assert(condition, text)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QXTOUCH_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#else
#define QXTOUCH_CONCAT_(a, b) a##b
#define QXTOUCH_CONCAT(a, b) QXTOUCH_CONCAT_(a, b)
#define QXTOUCH_STATIC_ASSERT(condition, text) \
    typedef char QXTOUCH_CONCAT(qxtouch_layout_check_, __LINE__)[(condition) ? 1 : -1]
#endif
#include <stddef.h>
QXTOUCH_STATIC_ASSERT(sizeof(TouchPoint) == 24, "TouchPoint is 24 bytes");
QXTOUCH_STATIC_ASSERT(offsetof(TouchPoint, x) == 0, "TouchPoint.x at 0");
QXTOUCH_STATIC_ASSERT(offsetof(TouchPoint, y) == 4, "TouchPoint.y at 4");
QXTOUCH_STATIC_ASSERT(offsetof(TouchPoint, device) == 8, "TouchPoint.device at 8");
QXTOUCH_STATIC_ASSERT(offsetof(TouchPoint, contactId) == 12, "TouchPoint.contactId at 12");
QXTOUCH_STATIC_ASSERT(offsetof(TouchPoint, state) == 16, "TouchPoint.state at 16");
QXTOUCH_STATIC_ASSERT(offsetof(TouchPoint, tick) == 20, "TouchPoint.tick at 20");
QXTOUCH_STATIC_ASSERT(sizeof(GestureEvent) == 24, "GestureEvent is 24 bytes");
QXTOUCH_STATIC_ASSERT(offsetof(GestureEvent, x) == 0, "GestureEvent.x at 0");
QXTOUCH_STATIC_ASSERT(offsetof(GestureEvent, y) == 4, "GestureEvent.y at 4");
QXTOUCH_STATIC_ASSERT(offsetof(GestureEvent, contactId) == 8, "GestureEvent.contactId at 8");
QXTOUCH_STATIC_ASSERT(offsetof(GestureEvent, phase) == 12, "GestureEvent.phase at 12");
QXTOUCH_STATIC_ASSERT(offsetof(GestureEvent, code) == 16, "GestureEvent.code at 16");
QXTOUCH_STATIC_ASSERT(offsetof(GestureEvent, speed) == 20, "GestureEvent.speed at 20");
QXTOUCH_STATIC_ASSERT(sizeof(float) == 4, "speed is an IEEE 754 single");
#undef QXTOUCH_STATIC_ASSERT
#undef QXTOUCH_CONCAT
#undef QXTOUCH_CONCAT_

/* 1: "0.14"; the same static string on every call. */
const char *QXTOUCH_CALL qxTouchGetVersion(void);
/* 2: starts the input thread unless already started; false when no thread could be made. */
bool QXTOUCH_CALL qxTouchInitialize(void);
/* 3: stops the input thread and waits for its end. Every registration and
 * queued record is gone afterwards. Returns true when the thread was found
 * ended, false when there was no thread to wait for. */
bool QXTOUCH_CALL qxTouchDeinitialize(void);
/* 4: registers a window for touches (gestures false) or gestures, emptying an
 * existing entry. False only when memory ran out.
 * Register top-level windows. A touch over a child window (a button, any
 * control) belongs to the top-level window that holds it, in that window's
 * client coordinates. A registered child window is therefore never the
 * window under a contact: it receives only ups, which reach every window
 * registered for touches. */
bool QXTOUCH_CALL qxTouchRegisterWindow(QXWindow window, bool gestures);
/* 5: removes the window from both tables. */
void QXTOUCH_CALL qxTouchUnregisterWindow(QXWindow window);
/* 6: discards the window's queued touches. */
void QXTOUCH_CALL qxTouchDefTouchProc(QXWindow window);
/* 7: number of queued touches. Calling 7, 8 or 6 registers an unregistered window. */
uint32_t QXTOUCH_CALL qxTouchGetTouchCount(QXWindow window);
/* 8: copies up to maximum queued touches, oldest first, and removes them. */
uint32_t QXTOUCH_CALL qxTouchGetTouches(QXWindow window, TouchPoint *touches, uint32_t maximum);
/* 9: discards the window's queued gestures. */
void QXTOUCH_CALL qxTouchDefGestureProc(QXWindow window);
/* 10: number of queued gestures. Calling 10, 11 or 9 registers an unregistered window. */
uint32_t QXTOUCH_CALL qxTouchGetGestureCount(QXWindow window);
/* 11: copies up to maximum queued gestures, oldest first, and removes them. */
uint32_t QXTOUCH_CALL qxTouchGetGestures(QXWindow window, GestureEvent *gestures, uint32_t maximum);

#ifdef __cplusplus
}
#endif

#endif /* QXTOUCH_H */
