/* A C application of qxtouch.dll, built once per C standard (C89 on, with
 * -pedantic and warnings as errors): it links with the import library and
 * runs against the DLL, and looks the functions up as a program that loads
 * the DLL itself would, by name and by ordinal, through the header's
 * pointer types. */
#include "qxtouch.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

/* Checks the DLL from a plain C program in three passes: the calls on a window, the digitizer
   list, and the functions looked up at run time. All three report through check(), which counts
   failures in one variable and carries on, so a single run shows each mismatch it reaches. The
   window calls come first, and the other two passes run before qxTouchDeinitialize. The exit code
   is 1 once anything has been counted. */
static int failures = 0;

/* The condition is an int because C89 has no bool type; comparisons and QXBool results both
   convert to it. */
static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "c client: %s\n", what);
        ++failures;
    }
}

/* GetProcAddress gives every function as FARPROC; a function pointer cast
 * through the one type that converts to any other keeps -Wextra quiet. */
typedef void (*AnyFunction)(void);

static AnyFunction byName(HMODULE module, const char* name) { return (AnyFunction)GetProcAddress(module, name); }

/* MAKEINTRESOURCEA puts the ordinal in the low word of a pointer whose upper part is zero, which
   is how GetProcAddress tells an ordinal from the address of a name. */
static AnyFunction byOrdinal(HMODULE module, WORD ordinal) {
    return (AnyFunction)GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
}

static void checkLookups(void) {
    /* The import library has already made the loader map the DLL, so a handle lookup is enough.
       GetModuleHandleW adds no reference, so there is no FreeLibrary to match it. */
    HMODULE module = GetModuleHandleW(L"qxtouch.dll");
    PFN_qxTouchGetVersion getVersion;
    PFN_qxTouchGetVersion getVersionByOrdinal;
    PFN_qxTouchGetTouchCount getTouchCount;
    PFN_qxTouchGetGestures getGestures;
    PFN_qxTouchGetDigitizerCount getDigitizerCount;
    PFN_qxTouchGetDigitizers getDigitizers;
    QXDigitizerInfo digitizers[2];

    check(module != NULL, "qxtouch.dll is not loaded");
    if (module == NULL) return;
    getVersion = (PFN_qxTouchGetVersion)byName(module, "qxTouchGetVersion");
    getVersionByOrdinal = (PFN_qxTouchGetVersion)byOrdinal(module, 1);
    getTouchCount = (PFN_qxTouchGetTouchCount)byName(module, "qxTouchGetTouchCount");
    getGestures = (PFN_qxTouchGetGestures)byOrdinal(module, 11);
    check(getVersion != NULL && getVersionByOrdinal != NULL, "qxTouchGetVersion not found");
    check(getTouchCount != NULL && getGestures != NULL, "qxTouchGetTouchCount or ordinal 11 not found");
    /* The two checks above have already counted any missing function, so returning here avoids a
       call through a null pointer and still leaves the exit code at 1. */
    if (getVersion == NULL || getVersionByOrdinal == NULL || getTouchCount == NULL || getGestures == NULL) return;
    /* The same static string as through the import library. */
    check(getVersion() == qxTouchGetVersion(), "qxTouchGetVersion by name gives another string");
    check(getVersionByOrdinal() == qxTouchGetVersion(), "ordinal 1 gives another string");
    check(getTouchCount(NULL) == 0, "qxTouchGetTouchCount by name");
    /* A null window with a null buffer and room for 0 entries must give 0. */
    check(getGestures(NULL, NULL, 0) == 0, "ordinal 11");
    qxTouchUnregisterWindow(NULL);

    getDigitizerCount = (PFN_qxTouchGetDigitizerCount)byName(module, "qxTouchGetDigitizerCount");
    getDigitizers = (PFN_qxTouchGetDigitizers)byOrdinal(module, 13);
    /* Name and ordinal must lead to the same address, so a renumbered export shows here even when
       both lookups succeed. */
    check(getDigitizerCount == (PFN_qxTouchGetDigitizerCount)byOrdinal(module, 12), "ordinal 12");
    check(getDigitizers == (PFN_qxTouchGetDigitizers)byName(module, "qxTouchGetDigitizers"), "ordinal 13");
    if (getDigitizerCount == NULL || getDigitizers == NULL) return;
    memset(digitizers, 0, sizeof digitizers);
    /* Only the first entry gets its size, although the call below offers room for two. */
    digitizers[0].size = sizeof digitizers[0];
    check(getDigitizerCount() == 0, "qxTouchGetDigitizerCount by name");
    check(getDigitizers(digitizers, 2) == 0, "qxTouchGetDigitizers by ordinal");
}

/* Wine lists no touch screen; the size in the first entry is checked all the same. */
static void checkDigitizers(void) {
    QXDigitizerInfo digitizers[2];
    memset(digitizers, 0, sizeof digitizers);
    check(sizeof(QXDigitizerInfo) == QXTOUCH_DIGITIZER_INFO_SIZE_1, "QXDigitizerInfo size");
    check(DIGITIZER_FAMILY_NONE == 0 && DIGITIZER_FAMILY_0596 == 1 && DIGITIZER_FAMILY_0EEF == 2, "families");
    check(PLACED_BY_FAMILY_RULE == 0 && PLACED_BY_PEN_SETTINGS == 1 && PLACED_BY_CONFIGURATION == 2, "sources");
    check(qxTouchGetDigitizers(digitizers, 2) == QXTOUCH_REFUSED, "a size of 0 is refused");
    digitizers[0].size = sizeof digitizers[0];
    check(qxTouchGetDigitizerCount() == 0, "digitizer count");
    check(qxTouchGetDigitizers(digitizers, 2) == 0, "digitizers");
    check(qxTouchGetDigitizers(NULL, 0) == 0, "digitizers, no room");
    check(digitizers[0].size == sizeof digitizers[0] && digitizers[0].device == 0, "an entry was written");
    /* A record's 32-bit device value is the handle sign-extended, in a
     * 64-bit client as in a 32-bit one. */
    check(QXTOUCH_DEVICE_HANDLE(0xFFFFFFFFu) == INVALID_HANDLE_VALUE, "0xFFFFFFFF is INVALID_HANDLE_VALUE");
    check(QXTOUCH_DEVICE_HANDLE(0x0001002Au) == (HANDLE)(intptr_t)0x1002A, "a small handle value");
}

int main(void) {
    TouchPoint touches[3];
    GestureEvent gestures[3];
    HWND window = CreateWindowExW(0, L"STATIC", L"c client", WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    const char* version = qxTouchGetVersion();

    check(window != NULL, "no window to register");
    check(strcmp(version, "0.14") == 0, "version is not 0.14");
    /* The macro was compiled in from the header while version comes from the running DLL, so a
       header and a DLL that do not belong together fail here. */
    check(strcmp(QXTOUCH_VERSION_STRING, version) == 0, "QXTOUCH_VERSION_STRING is not the DLL's version");
    check(QXTOUCH_VERSION_MAJOR == 0 && QXTOUCH_VERSION_MINOR == 14, "QXTOUCH_VERSION_MAJOR and _MINOR");
    check(qxTouchGetVersion() == version, "version string moved");
    check(QXM_TOUCHDATA == 0x470 && QXM_GESTUREDATA == 0x471, "message numbers");
    check(TOUCH_DOWN == 1 && TOUCH_MOVE == 2 && TOUCH_UP == 4, "touch states");
    check(GESTURE_BEGIN == 1 && GESTURE_UPDATE == 0 && GESTURE_END == 4, "gesture phases");
    check(GESTURE_IN_PLACE == 1 && GESTURE_DOWN_LEFT == 13, "gesture codes");
    /* The DLL fills arrays of these records in the caller's memory, so their sizes must be the
       same under each C standard this is built with. */
    check(sizeof(TouchPoint) == 24 && sizeof(GestureEvent) == 24 && sizeof(QXBool) == 1, "record sizes");

    check(qxTouchInitialize(), "qxTouchInitialize failed");
    check(qxTouchRegisterWindow(window, 0), "register for touches");
    /* Registers the same window a second time, now for gestures; the one qxTouchUnregisterWindow
       call below follows both registrations. */
    check(qxTouchRegisterWindow(window, 1), "register for gestures");
    check(qxTouchGetTouchCount(window) == 0, "touch count");
    check(qxTouchGetTouches(window, touches, 3) == 0, "touch fetch");
    qxTouchDefTouchProc(window);
    check(qxTouchGetGestureCount(window) == 0, "gesture count");
    check(qxTouchGetGestures(window, gestures, 3) == 0, "gesture fetch");
    qxTouchDefGestureProc(window);
    qxTouchUnregisterWindow(window);
    checkDigitizers();
    checkLookups();
    check(qxTouchDeinitialize(), "qxTouchDeinitialize found no thread");
    /* Called again with no qxTouchInitialize in between, it must still return nonzero. */
    check(qxTouchDeinitialize(), "a second qxTouchDeinitialize found no ended thread");

    DestroyWindow(window);
    if (failures == 0) printf("c client: ok\n");
    return failures == 0 ? 0 : 1;
}
