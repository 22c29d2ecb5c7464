/* touch-demo: a small qxtouch client.
 *
 *   touch-demo.exe [--close-after-ms N]
 *
 * It draws the path of every contact on a touch screen in a colour of its own
 * while the finger is down (and lets it fade once lifted), lists the last
 * gestures the library recognised with their speed, and shows the touch
 * screens that the library found, each with the monitor it put it on.
 * --close-after-ms closes the window by
 * itself after N milliseconds, as if the user had closed it.
 *
 * It uses nothing of qxtouch but its public header and its import library.
 *
 * Exit status: 0 after a clean run; 1 when the message loop fails; 2 for a
 * bad command line; 3 when qxTouchInitialize fails; 4 when the window can't
 * be made; 5 when qxTouchDeinitialize finds no input thread to stop.
 */
#include "qxtouch.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define MAX_STROKES 32
#define MAX_POINTS 4096
#define FADE_MS 1500
#define FADE_STEP_MS 40
#define MAX_GESTURE_LINES 8
#define MAX_DIGITIZERS 16

#define FADE_TIMER 1
#define CLOSE_TIMER 2
#define LIST_TIMER 3
#define LIST_EVERY_MS 1000

#define BACKGROUND RGB(250, 250, 250)
#define TEXT_COLOUR RGB(40, 40, 40)

/* The path of one contact, from its down to its up. */
typedef struct Stroke {
    bool inUse;
    bool down;       /* between TOUCH_DOWN and TOUCH_UP */
    uint32_t device; /* with contactId, tells contacts apart: ids repeat across digitizers */
    int32_t contactId;
    DWORD upTick; /* when it was lifted: the fade starts there */
    COLORREF colour;
    int count;
    POINT points[MAX_POINTS];
} Stroke;

static struct {
    DWORD closeAfterMs; /* 0: stay open until the user closes the window */
    Stroke strokes[MAX_STROKES];
    unsigned nextColour;
    GestureEvent gestures[MAX_GESTURE_LINES]; /* newest first */
    int gestureCount;
    QXDigitizerInfo digitizers[MAX_DIGITIZERS];
    uint32_t digitizerCount; /* how many the library knows: may be more than MAX_DIGITIZERS */
} demo;

static const COLORREF palette[] = {
    RGB(220, 40, 40),  RGB(30, 110, 220), RGB(20, 150, 60),  RGB(230, 140, 0),
    RGB(150, 50, 190), RGB(0, 160, 170),  RGB(200, 60, 140), RGB(110, 90, 40),
};

/* ---- reporting ---------------------------------------------------------- */

/* A GUI program has a standard error only when whoever started it gave it one
 * (a redirection, a test harness); otherwise a message box is where the user
 * will see what went wrong. */
static void report(const char* text) {
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if (errors != NULL && errors != INVALID_HANDLE_VALUE) {
        fprintf(stderr, "touch-demo: %s\n", text);
        fflush(stderr);
    } else {
        MessageBoxA(NULL, text, "touch-demo", MB_OK | MB_ICONERROR);
    }
}

/* ---- touch screens ------------------------------------------------------ */

/* Asks the library which touch screens it found and where it put each one;
 * true when the answer differs from the last. The library finds them on its
 * own thread after qxTouchInitialize, and finds them again when one is
 * plugged in or unplugged and when the display changes, so the demo asks
 * again now and then. One call gives one consistent answer: the count and
 * the entries can never come from two states of the list. */
static bool listDigitizers(void) {
    QXDigitizerInfo fresh[MAX_DIGITIZERS];
    uint32_t count;
    bool changed;

    memset(fresh, 0, sizeof(fresh));
    /* The size of this header's entry, in the first: the library fills what
     * it knows of it, and an entry of a later header still works here. */
    fresh[0].size = sizeof(QXDigitizerInfo);
    count = qxTouchGetDigitizers(fresh, MAX_DIGITIZERS);
    if (count == QXTOUCH_REFUSED) count = 0; /* only for a size outside 80 ... 4096 bytes */
    changed = count != demo.digitizerCount || memcmp(fresh, demo.digitizers, sizeof(fresh)) != 0;
    memcpy(demo.digitizers, fresh, sizeof(fresh));
    demo.digitizerCount = count;
    return changed;
}

static const char* placedBy(uint32_t source) {
    switch (source) {
        case PLACED_BY_PEN_SETTINGS: return "the pen settings";
        case PLACED_BY_CONFIGURATION: return "qxtouch's configuration";
        default: return "its family's rule";
    }
}

/* What the window says when the library found no touch screen: why there
 * may be none, and where to see what the library does find. */
static const char* const noTouchScreen[] = {
    "Touch screens found: none.",
    "\tqxtouch reads the HID touch screens plugged in: one that is unplugged, lacks its driver,",
    "\tor reports itself as a mouse or a pen is not among them.",
    "\tqxtouch-capture --list lists the touch screens and monitors the library finds, and why.",
};

/* The same on standard output, as the program ends, when whoever started it
 * gave it one (a redirection, a test harness): a run that never found a
 * touch screen says so where a script sees it. */
static void tellNoTouchScreen(void) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    size_t i;
    if (demo.digitizerCount != 0 || output == NULL || output == INVALID_HANDLE_VALUE) return;
    for (i = 0; i < sizeof(noTouchScreen) / sizeof(noTouchScreen[0]); ++i) {
        const char* line = noTouchScreen[i];
        printf("%s%s\n", line[0] == '\t' ? "  " : "", line[0] == '\t' ? line + 1 : line);
    }
    fflush(stdout);
}

/* One line of the list, without its number. */
static void describeDigitizer(char* line, size_t size, const QXDigitizerInfo* d) {
    int written = snprintf(line, size, "vendor 0x%04lX, product 0x%04lX", (unsigned long)d->vendorId,
                           (unsigned long)d->productId);
    if (written < 0 || (size_t)written >= size) return;
    if (d->family == DIGITIZER_FAMILY_NONE) {
        snprintf(line + written, size - (size_t)written, " (not a family qxtouch reads: ignored)");
    } else if (d->monitorName[0] == '\0') {
        snprintf(line + written, size - (size_t)written, ": on no monitor");
    } else {
        snprintf(line + written, size - (size_t)written, ": %s (%ld, %ld)-(%ld, %ld), turned %lu degrees, by %s%s",
                 d->monitorName, (long)d->left, (long)d->top, (long)d->right, (long)d->bottom,
                 (unsigned long)d->orientation * 90ul, placedBy(d->placementSource),
                 d->calibrated ? ", calibrated" : "");
    }
}

/* ---- touches ------------------------------------------------------------ */

static Stroke* findStroke(uint32_t device, int32_t contactId) {
    int i;
    for (i = 0; i < MAX_STROKES; ++i) {
        Stroke* stroke = &demo.strokes[i];
        if (stroke->inUse && stroke->down && stroke->device == device && stroke->contactId == contactId) {
            return stroke;
        }
    }
    return NULL;
}

/* A free slot, else the lifted stroke that has faded longest; NULL when every
 * slot holds a contact that is still down. */
static Stroke* newStroke(uint32_t device, int32_t contactId) {
    Stroke* chosen = NULL;
    int i;
    for (i = 0; i < MAX_STROKES; ++i) {
        Stroke* stroke = &demo.strokes[i];
        if (!stroke->inUse) {
            chosen = stroke;
            break;
        }
        /* Until a free slot turns up: the stroke lifted first (tick differences wrap). */
        if (!stroke->down && (chosen == NULL || stroke->upTick - chosen->upTick > 0x80000000u)) chosen = stroke;
    }
    if (chosen == NULL) return NULL;
    chosen->inUse = true;
    chosen->down = true;
    chosen->device = device;
    chosen->contactId = contactId;
    chosen->colour = palette[demo.nextColour++ % (sizeof(palette) / sizeof(palette[0]))];
    chosen->count = 0;
    return chosen;
}

static void addPoint(Stroke* stroke, const TouchPoint* touch) {
    int i;
    if (stroke->count == MAX_POINTS) {
        /* A very long stroke keeps its shape at half the detail. */
        for (i = 0; i < MAX_POINTS / 2; ++i) stroke->points[i] = stroke->points[2 * i];
        stroke->count = MAX_POINTS / 2;
    }
    stroke->points[stroke->count].x = touch->x;
    stroke->points[stroke->count].y = touch->y;
    ++stroke->count;
}

static void applyTouch(HWND window, const TouchPoint* touch) {
    Stroke* stroke = findStroke(touch->device, touch->contactId);
    switch (touch->state) {
        case TOUCH_DOWN:
        case TOUCH_MOVE:
            /* A move without a down is a finger that slid in from another
             * window: its path starts here. A down for a contact that is
             * drawn already (the library found its digitizers anew
             * mid-stroke) goes on with the same path. */
            if (stroke == NULL) stroke = newStroke(touch->device, touch->contactId);
            if (stroke != NULL) addPoint(stroke, touch);
            break;
        case TOUCH_UP:
            /* Every window registered for touches is told of every up, so
             * that none is left with a contact that never ends; an up for a
             * contact that never came here is not ours to draw. */
            if (stroke == NULL) break;
            addPoint(stroke, touch);
            stroke->down = false;
            stroke->upTick = GetTickCount();
            SetTimer(window, FADE_TIMER, FADE_STEP_MS, NULL);
            break;
        default: break;
    }
}

static void takeTouches(HWND window) {
    TouchPoint touches[64];
    uint32_t count;
    uint32_t i;
    /* Records may have arrived since the message was posted, and a batch may
     * hold more than the array: fetch until the queue is empty. */
    while ((count = qxTouchGetTouches(window, touches, 64)) > 0) {
        for (i = 0; i < count; ++i) applyTouch(window, &touches[i]);
    }
    InvalidateRect(window, NULL, FALSE);
}

/* Ends the strokes that have faded out; stops the timer when none is left fading. */
static void fadeStep(HWND window) {
    DWORD now = GetTickCount();
    bool fading = false;
    int i;
    for (i = 0; i < MAX_STROKES; ++i) {
        Stroke* stroke = &demo.strokes[i];
        if (!stroke->inUse || stroke->down) continue;
        if (now - stroke->upTick >= FADE_MS) {
            stroke->inUse = false;
        } else {
            fading = true;
        }
    }
    if (!fading) KillTimer(window, FADE_TIMER);
    InvalidateRect(window, NULL, FALSE);
}

/* ---- gestures ----------------------------------------------------------- */

static const char* gestureName(int32_t code) {
    switch (code) {
        case GESTURE_IN_PLACE: return "GESTURE_IN_PLACE";
        case GESTURE_UP: return "GESTURE_UP";
        case GESTURE_DOWN: return "GESTURE_DOWN";
        case GESTURE_RIGHT: return "GESTURE_RIGHT";
        case GESTURE_LEFT: return "GESTURE_LEFT";
        case GESTURE_UP_RIGHT: return "GESTURE_UP_RIGHT";
        case GESTURE_UP_LEFT: return "GESTURE_UP_LEFT";
        case GESTURE_DOWN_RIGHT_BELOW: return "GESTURE_DOWN_RIGHT_BELOW";
        case GESTURE_DOWN_LEFT_BELOW: return "GESTURE_DOWN_LEFT_BELOW";
        case GESTURE_UP_RIGHT_BELOW: return "GESTURE_UP_RIGHT_BELOW";
        case GESTURE_DOWN_RIGHT: return "GESTURE_DOWN_RIGHT";
        case GESTURE_UP_LEFT_BELOW: return "GESTURE_UP_LEFT_BELOW";
        case GESTURE_DOWN_LEFT: return "GESTURE_DOWN_LEFT";
        default: return "unknown gesture";
    }
}

static const char* phaseName(int32_t phase) {
    switch (phase) {
        case GESTURE_BEGIN: return "begin";
        case GESTURE_UPDATE: return "update"; /* 0: an update, not an empty record */
        case GESTURE_END: return "end";
        default: return "?";
    }
}

static void takeGestures(HWND window) {
    GestureEvent events[32];
    uint32_t count;
    uint32_t i;
    while ((count = qxTouchGetGestures(window, events, 32)) > 0) {
        for (i = 0; i < count; ++i) {
            memmove(&demo.gestures[1], &demo.gestures[0], (MAX_GESTURE_LINES - 1) * sizeof(GestureEvent));
            demo.gestures[0] = events[i];
            if (demo.gestureCount < MAX_GESTURE_LINES) ++demo.gestureCount;
        }
    }
    InvalidateRect(window, NULL, FALSE);
}

/* ---- painting ----------------------------------------------------------- */

/* The stroke's colour mixed toward the background as it ages after its up. */
static COLORREF strokeColour(const Stroke* stroke, DWORD now) {
    DWORD age = now - stroke->upTick;
    unsigned keep;
    if (stroke->down) return stroke->colour;
    keep = age >= FADE_MS ? 0u : (unsigned)((FADE_MS - age) * 256u / FADE_MS);
    return RGB((GetRValue(stroke->colour) * keep + GetRValue(BACKGROUND) * (256u - keep)) / 256u,
               (GetGValue(stroke->colour) * keep + GetGValue(BACKGROUND) * (256u - keep)) / 256u,
               (GetBValue(stroke->colour) * keep + GetBValue(BACKGROUND) * (256u - keep)) / 256u);
}

static void drawStrokes(HDC dc) {
    DWORD now = GetTickCount();
    char label[16];
    int i;
    for (i = 0; i < MAX_STROKES; ++i) {
        const Stroke* stroke = &demo.strokes[i];
        HPEN pen;
        HGDIOBJ oldPen;
        POINT last;
        if (!stroke->inUse || stroke->count == 0) continue;
        pen = CreatePen(PS_SOLID, stroke->down ? 4 : 2, strokeColour(stroke, now));
        if (pen == NULL) continue;
        oldPen = SelectObject(dc, pen);
        last = stroke->points[stroke->count - 1];
        if (stroke->count > 1) Polyline(dc, stroke->points, stroke->count);
        if (stroke->down) {
            /* Where the finger is now, with its contact id. */
            Arc(dc, last.x - 14, last.y - 14, last.x + 14, last.y + 14, 0, 0, 0, 0);
            snprintf(label, sizeof(label), "%ld", (long)stroke->contactId);
            SetTextColor(dc, stroke->colour);
            TextOutA(dc, last.x + 16, last.y - 24, label, (int)strlen(label));
        } else if (stroke->count == 1) {
            Arc(dc, last.x - 3, last.y - 3, last.x + 3, last.y + 3, 0, 0, 0, 0); /* a tap */
        }
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
}

/* Tabs in the text line up the columns of the gesture list. */
static void drawLine(HDC dc, int* y, int lineHeight, const char* text) {
    static const int tabStops[] = {28, 220, 280, 360};
    TabbedTextOutA(dc, 12, *y, text, (int)strlen(text), 4, tabStops, 12);
    *y += lineHeight;
}

static void drawText(HDC dc) {
    TEXTMETRICA metrics;
    char line[160];
    char digitizer[224];
    int lineHeight = 16;
    int y = 10;
    int i;
    uint32_t d;

    if (GetTextMetricsA(dc, &metrics)) lineHeight = (int)(metrics.tmHeight + metrics.tmExternalLeading);
    SetTextColor(dc, TEXT_COLOUR);

    snprintf(line, sizeof(line), "qxtouch %s: touch the screen; every contact draws its own path.",
             qxTouchGetVersion());
    drawLine(dc, &y, lineHeight, line);
    y += lineHeight / 2;

    if (demo.digitizerCount == 0) {
        for (i = 0; i < (int)(sizeof(noTouchScreen) / sizeof(noTouchScreen[0])); ++i)
            drawLine(dc, &y, lineHeight, noTouchScreen[i]);
    } else {
        snprintf(line, sizeof(line), "Touch screens found: %lu", (unsigned long)demo.digitizerCount);
        drawLine(dc, &y, lineHeight, line);
        for (d = 0; d < demo.digitizerCount && d < MAX_DIGITIZERS; ++d) {
            char text[256];
            describeDigitizer(digitizer, sizeof(digitizer), &demo.digitizers[d]);
            snprintf(text, sizeof(text), "\t%lu. %s", (unsigned long)d + 1, digitizer);
            drawLine(dc, &y, lineHeight, text);
        }
        if (demo.digitizerCount > MAX_DIGITIZERS) drawLine(dc, &y, lineHeight, "\t...");
    }
    y += lineHeight / 2;

    drawLine(dc, &y, lineHeight, "Last gestures, newest first:");
    if (demo.gestureCount == 0) drawLine(dc, &y, lineHeight, "\tnone yet");
    for (i = 0; i < demo.gestureCount; ++i) {
        const GestureEvent* event = &demo.gestures[i];
        snprintf(line, sizeof(line), "\t%s\t%s\t%.2f px/ms\tcontact %ld at (%ld, %ld)", gestureName(event->code),
                 phaseName(event->phase), (double)event->speed, (long)event->contactId, (long)event->x, (long)event->y);
        drawLine(dc, &y, lineHeight, line);
    }
}

static void drawScene(HDC dc, const RECT* area) {
    HBRUSH background = CreateSolidBrush(BACKGROUND);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    if (background != NULL) {
        FillRect(dc, area, background);
        DeleteObject(background);
    }
    SetBkMode(dc, TRANSPARENT);
    drawStrokes(dc);
    drawText(dc);
    SelectObject(dc, oldFont);
}

/* Draws into a bitmap first and copies it out whole, so that a window
 * repainted at every touch report does not flicker. */
static void paint(HWND window) {
    PAINTSTRUCT paintStruct;
    RECT area;
    HDC screen = BeginPaint(window, &paintStruct);
    HDC buffer;
    HBITMAP bitmap;

    GetClientRect(window, &area);
    buffer = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, area.right, area.bottom);
    if (buffer != NULL && bitmap != NULL) {
        HGDIOBJ oldBitmap = SelectObject(buffer, bitmap);
        drawScene(buffer, &area);
        BitBlt(screen, 0, 0, area.right, area.bottom, buffer, 0, 0, SRCCOPY);
        SelectObject(buffer, oldBitmap);
    } else {
        drawScene(screen, &area); /* out of GDI memory: at least draw, flicker and all */
    }
    if (bitmap != NULL) DeleteObject(bitmap);
    if (buffer != NULL) DeleteDC(buffer);
    EndPaint(window, &paintStruct);
}

/* ---- the window --------------------------------------------------------- */

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            /* One window takes both kinds of records: the touch and the
             * gesture registrations are independent of each other. */
            if (!qxTouchRegisterWindow(window, false) || !qxTouchRegisterWindow(window, true)) return -1;
            if (demo.closeAfterMs > 0) SetTimer(window, CLOSE_TIMER, demo.closeAfterMs, NULL);
            listDigitizers();
            SetTimer(window, LIST_TIMER, LIST_EVERY_MS, NULL);
            return 0;
        case QXM_TOUCHDATA: takeTouches(window); return 0;
        case QXM_GESTUREDATA: takeGestures(window); return 0;
        case WM_TIMER:
            if (wParam == CLOSE_TIMER) {
                /* The same way out as the close box. */
                KillTimer(window, CLOSE_TIMER);
                PostMessageW(window, WM_CLOSE, 0, 0);
            } else if (wParam == FADE_TIMER) {
                fadeStep(window);
            } else if (wParam == LIST_TIMER) {
                if (listDigitizers()) InvalidateRect(window, NULL, FALSE);
            }
            return 0;
        case WM_ERASEBKGND: return 1; /* paint() covers every pixel */
        case WM_PAINT: paint(window); return 0;
        case WM_DESTROY:
            tellNoTouchScreen();
            qxTouchUnregisterWindow(window);
            PostQuitMessage(0);
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

static bool parseArguments(int argc, char** argv) {
    int i;
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--close-after-ms") == 0 && i + 1 < argc) {
            char* end = NULL;
            unsigned long value;
            errno = 0;
            value = strtoul(argv[++i], &end, 10);
            if (argv[i][0] < '0' || argv[i][0] > '9' || *end != '\0' || errno != 0 || value > 0x7FFFFFFFul) {
                report("--close-after-ms needs a number of milliseconds, up to 2147483647");
                return false;
            }
            /* SetTimer would take 0 as 10 ms anyway. */
            demo.closeAfterMs = value == 0 ? 1 : (DWORD)value;
        } else {
            report("usage: touch-demo [--close-after-ms N]");
            return false;
        }
    }
    return true;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    static const wchar_t className[] = L"qxtouch touch-demo";
    WNDCLASSEXW windowClass;
    HWND window;
    MSG message;
    BOOL got;
    (void)previous;
    (void)commandLine;

    if (!parseArguments(__argc, __argv)) return 2;

    if (!qxTouchInitialize()) {
        report("qxTouchInitialize failed: the library could not start its input thread");
        return 3;
    }

    memset(&windowClass, 0, sizeof(windowClass));
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.lpszClassName = className;
    window = NULL;
    if (RegisterClassExW(&windowClass) != 0) {
        window = CreateWindowExW(0, className, L"qxtouch touch demo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 900, 650, NULL, NULL, instance, NULL);
    }
    if (window == NULL) {
        report("the window could not be made");
        qxTouchDeinitialize();
        return 4;
    }
    ShowWindow(window, show);
    UpdateWindow(window);

    while ((got = GetMessageW(&message, NULL, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    /* Stops the input thread and waits for its end. It is found ended only
     * when qxTouchInitialize really started one. */
    if (!qxTouchDeinitialize()) {
        report("qxTouchDeinitialize found no input thread to stop");
        return 5;
    }
    return got == 0 ? (int)message.wParam : 1;
}
