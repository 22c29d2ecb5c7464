/*
 * qxtouch: multi-touch input and stroke gestures straight from USB HID
 * touch-screen digitizers.
 *
 * Register a window with qxTouchRegisterWindow and start the library with
 * qxTouchInitialize. After every input report that brought it something, the
 * window is posted QXM_TOUCHDATA (touches) or QXM_GESTUREDATA (gestures); it
 * then fetches its records with qxTouchGetTouches / qxTouchGetGestures or
 * throws them away with qxTouchDefTouchProc / qxTouchDefGestureProc.
 * qxTouchGetDigitizers tells which touch screens the library found and the
 * monitor it put each one on.
 *
 * Usable from C89 and C++98 on. All functions use the C calling convention.
 * The header includes no Windows header: it may come before or after
 * <windows.h> and <winsock2.h> in any order.
 *
 * Threads: call qxTouchInitialize and qxTouchDeinitialize from one
 * controlling thread (a window's own thread is fine: the library never waits
 * for a window). Called from several threads at once they do no harm: they
 * serialise on a lock of their own and behave as the same calls one after
 * another. qxTouchGetVersion and the functions from qxTouchRegisterWindow on may be
 * called from any thread at any time, started or not; they serialise on the
 * library's one lock. A client never sees half a report: the records and
 * gesture events of one input report, for every window, become visible to
 * the counting and fetching functions at once, so a fetch takes all of a
 * report's records or none of them. The library's input thread never waits
 * for these calls: reports that come while one of them holds the lock are
 * kept, in order, and published each whole as soon as it returns. Neither qxTouchInitialize nor qxTouchDeinitialize
 * belongs in DllMain: the input thread cannot start or end while the loader
 * lock is held.
 */
#ifndef QXTOUCH_H
#define QXTOUCH_H

/* The version qxTouchGetVersion returns. */
#define QXTOUCH_VERSION_MAJOR 0
#define QXTOUCH_VERSION_MINOR 14
#define QXTOUCH_VERSION_STRING "0.14"

#include <stddef.h>
/* Compilers of the C89 era from Microsoft have no <stdint.h>. */
#if defined(_MSC_VER) && _MSC_VER < 1600
typedef signed __int32 int32_t;
typedef unsigned __int32 uint32_t;
#else
#include <stdint.h>
#endif

/* The DLL's bool results and argument are one byte: C++ bool, C99 _Bool.
 * C89 has neither, and unsigned char is passed and returned the same way;
 * so that the header defines no bool of its own, the functions are declared
 * with QXBool. */
#if defined(__cplusplus)
typedef bool QXBool;
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#include <stdbool.h>
typedef bool QXBool;
#else
typedef unsigned char QXBool;
#endif

/* A window handle (HWND). <windows.h> declares HWND as a pointer to struct
 * HWND__ (STRICT, its default), so that is the type here too and the header
 * needs no Windows header. Should <windows.h> have come first, its own HWND
 * is taken, which also serves programs built with NO_STRICT. On the host,
 * windows of the simulated desktop have 32-bit handle values. */
#if defined(_WIN32) && defined(_WINDEF_)
typedef HWND QXWindow;
#else
struct HWND__;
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

/* Posted, never sent, to a registered window after an input report that
 * queued records for it: at most one of each per report and window, in
 * ascending window-handle order, every QXM_TOUCHDATA of a report before its
 * first QXM_GESTUREDATA. wParam and lParam are both 0: the message carries
 * no data, the records wait in the window's queue (QXM_TOUCHDATA: fetch them
 * with qxTouchGetTouches or drop them with qxTouchDefTouchProc;
 * QXM_GESTUREDATA: qxTouchGetGestures or qxTouchDefGestureProc). The queue
 * may hold the records of several reports, or none when they were fetched
 * already. A window unregistered while a report was being handled may still
 * get that report's message; calling a count or fetch function then would
 * register it again. */
#define QXM_TOUCHDATA 0x0470   /* WM_USER + 0x70 */
#define QXM_GESTUREDATA 0x0471 /* WM_USER + 0x71 */

/* How many records a window's queue holds, touches and gestures each
 * counted on their own. A window that stops fetching loses its new
 * TOUCH_MOVE records and GESTURE_UPDATE events once this many wait; downs,
 * ups, begins and ends are still queued, so that every contact that went
 * down comes up and every gesture that began ends, until twice this many
 * wait, when nothing more is queued. 65,536 records are more than six
 * seconds of ten contacts at 1,000 reports a second. What a full queue
 * refuses is written to the debugger output, with the window and the count,
 * at most once a second per window. */
#define QXTOUCH_QUEUE_LIMIT 65536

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

/* Device handles in the records: the records are the same in the 32- and
 * the 64-bit DLL, and TouchPoint.device and QXDigitizerInfo.device hold the
 * handle's low 32 bits. Windows keeps handles 32-bit significant so that 32-
 * and 64-bit processes can share them: a 64-bit client sign-extends the
 * value to compare it with a HANDLE of its own, (HANDLE)(intptr_t)(int32_t)
 * device (QXTOUCH_DEVICE_HANDLE), as the library itself does; a 32-bit
 * client casts it. The records are ordered by the value as it is, unsigned. */
#define QXTOUCH_DEVICE_HANDLE(device) ((void *)(intptr_t)(int32_t)(device))

/* One contact of one digitizer at one moment; 24 bytes. By default every
   contact a panel reports is delivered: no contact number is dropped, so a
   panel that numbers ten fingers (or sixty) gives all of them. */
typedef struct TouchPoint {
    int32_t x;         /* client x of the receiving window, 0 ... window width */
    int32_t y;         /* client y, 0 ... window height, growing downward */
    uint32_t device;   /* raw-input device handle of the digitizer (HANDLE value, as above) */
    int32_t contactId; /* contact number + 1, 1 ... 256; unique among the contacts down on one device */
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

/* QXDigitizerInfo.family: the report family the library decodes the
 * digitizer's reports with; none for a touch screen of another vendor, whose
 * reports are ignored. */
enum {
    DIGITIZER_FAMILY_NONE = 0,
    DIGITIZER_FAMILY_0596 = 1, /* USB vendor id 0x0596 */
    DIGITIZER_FAMILY_0EEF = 2  /* USB vendor id 0x0EEF */
};

/* QXDigitizerInfo.placementSource: what chose the digitizer's monitor. */
enum {
    PLACED_BY_FAMILY_RULE = 0,  /* the family's own rule: the monitor at (0, 0), or the second screen's row */
    PLACED_BY_PEN_SETTINGS = 1, /* the monitor that the system's pen and touch settings name */
    PLACED_BY_CONFIGURATION = 2 /* the library's own configuration */
};

/* The size of the first version of QXDigitizerInfo, the smallest that
 * qxTouchGetDigitizers accepts. */
#define QXTOUCH_DIGITIZER_INFO_SIZE_1 80
/* What qxTouchGetDigitizers returns for a call it refuses; no count of
 * digitizers is ever this high. */
#define QXTOUCH_REFUSED 0xFFFFFFFFu
/* Characters of QXDigitizerInfo.monitorName with its terminator: CCHDEVICENAME. */
#define QXTOUCH_MONITOR_NAME_CHARS 32

/* One touch screen the library knows and where it put it; 80 bytes in this
 * version. Later versions only add fields at the end. Set size to
 * sizeof(QXDigitizerInfo) in the first entry of the array before the call
 * (qxTouchGetDigitizers, below). */
typedef struct QXDigitizerInfo {
    uint32_t size;      /* bytes of one entry, set by the caller; also the array's stride */
    uint32_t device;    /* raw-input device handle (HANDLE value), as in TouchPoint.device */
    uint32_t vendorId;  /* USB vendor id */
    uint32_t productId; /* USB product id */
    uint32_t family;    /* DIGITIZER_FAMILY_NONE, _0596 or _0EEF */
    /* Device name of the monitor it covers ("\\.\DISPLAY2") in the ANSI code
     * page, NUL-terminated, the rest of the array zero; empty when it covers
     * no monitor (no family, or no monitor found). */
    char monitorName[QXTOUCH_MONITOR_NAME_CHARS];
    /* That monitor's rectangle in virtual-screen pixels, right and bottom one
     * past the last pixel; all 0 with no monitor. */
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint32_t orientation;     /* 0 ... 3: DMDO_DEFAULT, DMDO_90, DMDO_180, DMDO_270 */
    uint32_t placementSource; /* PLACED_BY_FAMILY_RULE, _PEN_SETTINGS or _CONFIGURATION */
    uint32_t calibrated;      /* 1 when a calibration applies to its coordinates, else 0 */
} QXDigitizerInfo;

/* The layouts are part of the interface: checked at compile time in every
 * language version. Where there is no static assertion (C before C11, C++
 * before C++11) an array of negative size stands in for one. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define QXTOUCH_STATIC_ASSERT(condition, text) static_assert(condition, text)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QXTOUCH_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#else
#define QXTOUCH_CONCAT_(a, b) a##b
#define QXTOUCH_CONCAT(a, b) QXTOUCH_CONCAT_(a, b)
#define QXTOUCH_STATIC_ASSERT(condition, text) \
    typedef char QXTOUCH_CONCAT(qxtouch_layout_check_, __LINE__)[(condition) ? 1 : -1]
#endif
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
QXTOUCH_STATIC_ASSERT(sizeof(QXDigitizerInfo) == QXTOUCH_DIGITIZER_INFO_SIZE_1, "QXDigitizerInfo is 80 bytes");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, size) == 0, "QXDigitizerInfo.size at 0");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, device) == 4, "QXDigitizerInfo.device at 4");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, vendorId) == 8, "QXDigitizerInfo.vendorId at 8");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, productId) == 12, "QXDigitizerInfo.productId at 12");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, family) == 16, "QXDigitizerInfo.family at 16");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, monitorName) == 20, "QXDigitizerInfo.monitorName at 20");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, left) == 52, "QXDigitizerInfo.left at 52");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, top) == 56, "QXDigitizerInfo.top at 56");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, right) == 60, "QXDigitizerInfo.right at 60");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, bottom) == 64, "QXDigitizerInfo.bottom at 64");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, orientation) == 68, "QXDigitizerInfo.orientation at 68");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, placementSource) == 72, "QXDigitizerInfo.placementSource at 72");
QXTOUCH_STATIC_ASSERT(offsetof(QXDigitizerInfo, calibrated) == 76, "QXDigitizerInfo.calibrated at 76");
QXTOUCH_STATIC_ASSERT(sizeof(float) == 4, "speed is an IEEE 754 single");
QXTOUCH_STATIC_ASSERT(sizeof(QXBool) == 1, "bool results are one byte");

/* InteractionEvent.kind. */
enum {
    INTERACTION_TAP = 1,          /* a short touch that stayed in place; phase end */
    INTERACTION_HOLD = 2,         /* a touch that stayed in place and down long enough; phase end */
    INTERACTION_MANIPULATION = 3, /* two or more fingers panning, zooming and rotating */
    INTERACTION_STROKE = 4        /* a GestureEvent of the window's own strokes */
};

/* InteractionEvent.phase. */
enum { INTERACTION_BEGIN = 1, INTERACTION_UPDATE = 2, INTERACTION_END = 4 };

/* One tap, hold, manipulation step or stroke event; 60 bytes. The rules
 * that make each are in docs/interactions.md. A field that does not apply
 * to the record's kind is 0. */
typedef struct InteractionEvent {
    int32_t kind;         /* INTERACTION_TAP ... INTERACTION_STROKE */
    int32_t phase;        /* INTERACTION_BEGIN, _UPDATE or _END; taps and holds are _END */
    uint32_t device;      /* raw-input device handle of the digitizer, as in TouchPoint.device */
    int32_t contactId;    /* the contact's id; a manipulation's: its first contact's */
    int32_t x;            /* client x: a tap's or hold's down, a manipulation's centroid, a stroke's sample */
    int32_t y;            /* client y of the same point, growing downward */
    uint32_t tick;        /* tap: its up; hold: its down plus the hold time; else the report's or the sample's */
    int32_t tapCount;     /* tap: 1, or 2 for the second tap of a double tap */
    int32_t contactsDown; /* contacts of the device down in the window after the record's report */
    float translationX;   /* manipulation: client pixels the centroid moved since its begin */
    float translationY;   /* downward positive */
    float scale;          /* manipulation: the fingers' spread now over their spread at the begin */
    float rotation;       /* manipulation: radians turned since the begin, clockwise on screen positive */
    int32_t code;         /* stroke: GestureEvent.code */
    float speed;          /* stroke: GestureEvent.speed */
} InteractionEvent;

QXTOUCH_STATIC_ASSERT(sizeof(InteractionEvent) == 60, "InteractionEvent is 60 bytes");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, kind) == 0, "InteractionEvent.kind at 0");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, phase) == 4, "InteractionEvent.phase at 4");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, device) == 8, "InteractionEvent.device at 8");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, contactId) == 12, "InteractionEvent.contactId at 12");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, x) == 16, "InteractionEvent.x at 16");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, y) == 20, "InteractionEvent.y at 20");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, tick) == 24, "InteractionEvent.tick at 24");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, tapCount) == 28, "InteractionEvent.tapCount at 28");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, contactsDown) == 32, "InteractionEvent.contactsDown at 32");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, translationX) == 36, "InteractionEvent.translationX at 36");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, translationY) == 40, "InteractionEvent.translationY at 40");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, scale) == 44, "InteractionEvent.scale at 44");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, rotation) == 48, "InteractionEvent.rotation at 48");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, code) == 52, "InteractionEvent.code at 52");
QXTOUCH_STATIC_ASSERT(offsetof(InteractionEvent, speed) == 56, "InteractionEvent.speed at 56");
#undef QXTOUCH_STATIC_ASSERT
#undef QXTOUCH_CONCAT
#undef QXTOUCH_CONCAT_

/* The numbers are the functions' ordinals. */

/* 1: "0.14" (QXTOUCH_VERSION_STRING); the same static string on every call. */
const char *QXTOUCH_CALL qxTouchGetVersion(void);
/* 2: starts the input thread unless already started; false when no thread
 * could be made. True says only that the thread exists: finding the
 * digitizers and making its window happen after the return. */
QXBool QXTOUCH_CALL qxTouchInitialize(void);
/* 3: stops the input thread and waits for its end. Every registration and
 * queued record is gone afterwards. Returns true when the thread has ended,
 * also on a second call (the ended thread is kept until the next
 * qxTouchInitialize); false when there is no thread to wait for: never
 * started, or the last qxTouchInitialize could not make one. */
QXBool QXTOUCH_CALL qxTouchDeinitialize(void);
/* 4: registers a window for touches (gestures false) or gestures, emptying an
 * existing entry. False when memory ran out, or for a null window, which is
 * never registered.
 * Register top-level windows. A touch over a child window (a button, any
 * control) belongs to the top-level window that holds it, in that window's
 * client coordinates. A registered child window is therefore never the
 * window under a contact: it receives only ups, which reach every window
 * registered for touches. */
QXBool QXTOUCH_CALL qxTouchRegisterWindow(QXWindow window, QXBool gestures);
/* 5: removes the window from both tables. */
void QXTOUCH_CALL qxTouchUnregisterWindow(QXWindow window);
/* 6: discards the window's queued touches. */
void QXTOUCH_CALL qxTouchDefTouchProc(QXWindow window);
/* 7: number of queued touches. Calling 7, 8 or 6 registers an unregistered
 * window (a null window excepted: it stays unregistered and counts 0). */
uint32_t QXTOUCH_CALL qxTouchGetTouchCount(QXWindow window);
/* 8: copies up to maximum queued touches, oldest first, and removes them. */
uint32_t QXTOUCH_CALL qxTouchGetTouches(QXWindow window, TouchPoint *touches, uint32_t maximum);
/* 9: discards the window's queued gestures. */
void QXTOUCH_CALL qxTouchDefGestureProc(QXWindow window);
/* 10: number of queued gestures. Calling 10, 11 or 9 registers an
 * unregistered window (a null window excepted, as for 7). */
uint32_t QXTOUCH_CALL qxTouchGetGestureCount(QXWindow window);
/* 11: copies up to maximum queued gestures, oldest first, and removes them. */
uint32_t QXTOUCH_CALL qxTouchGetGestures(QXWindow window, GestureEvent *gestures, uint32_t maximum);

/* 12: how many touch screens the library knows now; 0 while it is not
 * started, and until its input thread has read the device list after a
 * start. */
uint32_t QXTOUCH_CALL qxTouchGetDigitizerCount(void);
/* 13: copies up to maximum entries, one per touch screen in ascending
 * device-handle order, and returns how many touch screens there are, which
 * may be more than maximum. The entries and the result come from one look
 * at the library's list, so a screen plugged in or a display changed in
 * between cannot mix two states. Called from any thread, started or not.
 *   - maximum 0: nothing is read or written (digitizers may be NULL); the
 *     result is the count, as qxTouchGetDigitizerCount gives it.
 *   - Otherwise digitizers[0].size, set by the caller, is the size of one
 *     entry and the distance from one entry to the next. The library fills
 *     the fields of its own version that fit in that size, sets every byte
 *     past them up to that size to 0 (fields of a later version than the
 *     library's read 0), and writes the caller's size into the size field of
 *     every entry it copies; entries past the copied ones are left as they
 *     were.
 *   - Refused, with nothing written and QXTOUCH_REFUSED returned: digitizers
 *     NULL with maximum above 0, a size below QXTOUCH_DIGITIZER_INFO_SIZE_1
 *     or above 4096 bytes (a size never set: 0xCCCCCCCC in a debug build),
 *     or size times maximum beyond what the address space holds. That last
 *     one can refuse a call of a 32-bit process only: in a 64-bit process
 *     any size up to 4096 times any maximum fits, and such a call is
 *     refused by none of these rules (an array that large is the caller's
 *     to have). */
uint32_t QXTOUCH_CALL qxTouchGetDigitizers(QXDigitizerInfo *digitizers, uint32_t maximum);

/* The same functions as pointer types, for programs that load the DLL with
 * LoadLibrary and look the functions up with GetProcAddress (by name or by
 * the ordinal above). Laid out as C declarators, like the prototypes. */
/* clang-format off */
typedef const char *(QXTOUCH_CALL *PFN_qxTouchGetVersion)(void);
typedef QXBool(QXTOUCH_CALL *PFN_qxTouchInitialize)(void);
typedef QXBool(QXTOUCH_CALL *PFN_qxTouchDeinitialize)(void);
typedef QXBool(QXTOUCH_CALL *PFN_qxTouchRegisterWindow)(QXWindow window, QXBool gestures);
typedef void(QXTOUCH_CALL *PFN_qxTouchUnregisterWindow)(QXWindow window);
typedef void(QXTOUCH_CALL *PFN_qxTouchDefTouchProc)(QXWindow window);
typedef uint32_t(QXTOUCH_CALL *PFN_qxTouchGetTouchCount)(QXWindow window);
typedef uint32_t(QXTOUCH_CALL *PFN_qxTouchGetTouches)(QXWindow window, TouchPoint *touches, uint32_t maximum);
typedef void(QXTOUCH_CALL *PFN_qxTouchDefGestureProc)(QXWindow window);
typedef uint32_t(QXTOUCH_CALL *PFN_qxTouchGetGestureCount)(QXWindow window);
typedef uint32_t(QXTOUCH_CALL *PFN_qxTouchGetGestures)(QXWindow window, GestureEvent *gestures, uint32_t maximum);
typedef uint32_t(QXTOUCH_CALL *PFN_qxTouchGetDigitizerCount)(void);
typedef uint32_t(QXTOUCH_CALL *PFN_qxTouchGetDigitizers)(QXDigitizerInfo *digitizers, uint32_t maximum);
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif /* QXTOUCH_H */
