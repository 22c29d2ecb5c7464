/* An application of qxtouch.dll compiled and linked the MSVC way (clang for
 * i686-pc-windows-msvc, lld-link with /SAFESEH against qxtouch.lib). There is
 * no MSVC C runtime here, so the program has its own entry point and calls
 * only kernel32 beside the library. It refers to all its functions, so
 * that the program's import table shows each name with the hint the import
 * library gave it, and calls the five that need no window. */
#include "qxtouch.h"

#define KERNEL32 __declspec(dllimport) __stdcall

KERNEL32 void ExitProcess(unsigned int code);
KERNEL32 void* GetStdHandle(unsigned long which);
KERNEL32 int WriteFile(void* file, const void* data, unsigned long size, unsigned long* written, void* overlapped);

#define STD_OUTPUT_HANDLE ((unsigned long)-11)

static void say(const char* text) {
    unsigned long length = 0;
    unsigned long written = 0;
    while (text[length] != '\0') ++length;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, 0);
}

static int same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

/* volatile: the compiler may not drop the table, and with it the imports of
 * the functions the program does not call. */
static const void* volatile functions[] = {
    (const void*)qxTouchGetVersion,      (const void*)qxTouchInitialize,       (const void*)qxTouchDeinitialize,
    (const void*)qxTouchRegisterWindow,  (const void*)qxTouchUnregisterWindow, (const void*)qxTouchDefTouchProc,
    (const void*)qxTouchGetTouchCount,   (const void*)qxTouchGetTouches,       (const void*)qxTouchDefGestureProc,
    (const void*)qxTouchGetGestureCount, (const void*)qxTouchGetGestures,      (const void*)qxTouchGetDigitizerCount,
    (const void*)qxTouchGetDigitizers,
};

void __cdecl msvc_client_entry(void) {
    int failures = 0;
    unsigned int i;
    for (i = 0; i < sizeof functions / sizeof functions[0]; ++i) {
        if (functions[i] == 0) ++failures;
    }
    if (!same(qxTouchGetVersion(), "0.14")) {
        say("msvc client: version is not 0.14\n");
        ++failures;
    }
    if (!qxTouchInitialize()) {
        say("msvc client: qxTouchInitialize failed\n");
        ++failures;
    }
    if (qxTouchGetDigitizerCount() != 0) {
        say("msvc client: a touch screen where there is none\n");
        ++failures;
    }
    if (qxTouchGetDigitizers(0, 0) != 0) {
        say("msvc client: qxTouchGetDigitizers counts a touch screen where there is none\n");
        ++failures;
    }
    if (!qxTouchDeinitialize()) {
        say("msvc client: qxTouchDeinitialize found no thread\n");
        ++failures;
    }
    if (failures == 0) say("msvc client: ok\n");
    ExitProcess(failures == 0 ? 0 : 1);
}
