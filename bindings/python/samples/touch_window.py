"""A window that prints the touches and gestures qxtouch sends it. Windows only.

    python touch_window.py [path\\to\\qxtouch.dll]

The window is made with user32 through ctypes; its procedure fetches the records when it is
posted QXM_TOUCHDATA or QXM_GESTUREDATA. Close the window to stop.
"""

import ctypes
import sys
from ctypes import wintypes

import qxtouch

user32 = ctypes.WinDLL("user32", use_last_error=True)
kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)

LRESULT = ctypes.c_ssize_t
# user32 calls a window procedure as stdcall: WINFUNCTYPE here, though qxtouch itself is cdecl.
WNDPROC = ctypes.WINFUNCTYPE(LRESULT, wintypes.HWND, wintypes.UINT, wintypes.WPARAM, wintypes.LPARAM)

WM_DESTROY = 0x0002
WS_OVERLAPPEDWINDOW = 0x00CF0000
WS_VISIBLE = 0x10000000
CW_USEDEFAULT = -0x80000000
IDC_ARROW = 32512
COLOR_WINDOW = 5


class WNDCLASSW(ctypes.Structure):
    _fields_ = [
        ("style", wintypes.UINT),
        ("lpfnWndProc", WNDPROC),
        ("cbClsExtra", ctypes.c_int),
        ("cbWndExtra", ctypes.c_int),
        ("hInstance", wintypes.HINSTANCE),
        ("hIcon", wintypes.HICON),
        ("hCursor", wintypes.HANDLE),
        ("hbrBackground", wintypes.HBRUSH),
        ("lpszMenuName", wintypes.LPCWSTR),
        ("lpszClassName", wintypes.LPCWSTR),
    ]


user32.DefWindowProcW.restype = LRESULT
user32.DefWindowProcW.argtypes = [wintypes.HWND, wintypes.UINT, wintypes.WPARAM, wintypes.LPARAM]
user32.RegisterClassW.restype = wintypes.ATOM
user32.RegisterClassW.argtypes = [ctypes.POINTER(WNDCLASSW)]
user32.CreateWindowExW.restype = wintypes.HWND
user32.CreateWindowExW.argtypes = [wintypes.DWORD, wintypes.LPCWSTR, wintypes.LPCWSTR, wintypes.DWORD,
                                   ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int, wintypes.HWND,
                                   wintypes.HMENU, wintypes.HINSTANCE, wintypes.LPVOID]
user32.LoadCursorW.restype = wintypes.HANDLE
user32.LoadCursorW.argtypes = [wintypes.HINSTANCE, wintypes.LPVOID]
user32.GetMessageW.argtypes = [ctypes.POINTER(wintypes.MSG), wintypes.HWND, wintypes.UINT, wintypes.UINT]
user32.TranslateMessage.argtypes = [ctypes.POINTER(wintypes.MSG)]
user32.DispatchMessageW.argtypes = [ctypes.POINTER(wintypes.MSG)]
kernel32.GetModuleHandleW.restype = wintypes.HMODULE
kernel32.GetModuleHandleW.argtypes = [wintypes.LPCWSTR]

STATES = {qxtouch.TOUCH_DOWN: "down", qxtouch.TOUCH_MOVE: "move", qxtouch.TOUCH_UP: "up"}
PHASES = {qxtouch.GESTURE_BEGIN: "begin", qxtouch.GESTURE_UPDATE: "update", qxtouch.GESTURE_END: "end"}


def main():
    touch = qxtouch.load(sys.argv[1] if len(sys.argv) > 1 else None)
    print("qxtouch", touch.version())

    def window_procedure(hwnd, message, wparam, lparam):
        if message == qxtouch.QXM_TOUCHDATA:
            for t in touch.touches(hwnd):
                print(f"touch {t.contactId} {STATES[t.state]} at ({t.x}, {t.y}) "
                      f"device {qxtouch.device_handle(t.device):#x} tick {t.tick}")
            return 0
        if message == qxtouch.QXM_GESTUREDATA:
            for g in touch.gestures(hwnd):
                print(f"gesture {g.code} {PHASES[g.phase]} of contact {g.contactId} at ({g.x}, {g.y}) "
                      f"{g.speed:.2f} px/ms")
            return 0
        if message == WM_DESTROY:
            user32.PostQuitMessage(0)
            return 0
        return user32.DefWindowProcW(hwnd, message, wparam, lparam)

    procedure = WNDPROC(window_procedure)  # kept alive for as long as the window lives
    instance = kernel32.GetModuleHandleW(None)
    window_class = WNDCLASSW(lpfnWndProc=procedure, hInstance=instance, lpszClassName="qxtouchPythonSample",
                             hCursor=user32.LoadCursorW(None, IDC_ARROW), hbrBackground=COLOR_WINDOW + 1)
    if not user32.RegisterClassW(ctypes.byref(window_class)):
        raise ctypes.WinError(ctypes.get_last_error())
    hwnd = user32.CreateWindowExW(0, "qxtouchPythonSample", "qxtouch from Python",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600,
                                  None, None, instance, None)
    if not hwnd:
        raise ctypes.WinError(ctypes.get_last_error())

    touch.register_window(hwnd, gestures=False)
    touch.register_window(hwnd, gestures=True)
    if not touch.initialize():
        sys.exit("qxTouchInitialize failed")
    for screen in touch.digitizers():
        print(f"digitizer {screen.vendorId:04x}:{screen.productId:04x} on {screen.monitorName.decode('mbcs')}")

    message = wintypes.MSG()
    while user32.GetMessageW(ctypes.byref(message), None, 0, 0) > 0:
        user32.TranslateMessage(ctypes.byref(message))
        user32.DispatchMessageW(ctypes.byref(message))
    touch.unregister_window(hwnd)
    touch.deinitialize()


if __name__ == "__main__":
    main()
