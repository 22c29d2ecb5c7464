"""Loading qxtouch.dll and calling its exports.

Every export uses the C calling convention, so the library is loaded with ctypes.CDLL: a
ctypes.WinDLL would call them as stdcall, which a 32-bit process survives only until the stack
it no longer cleans runs out. Every bool result and argument is one byte (c_bool): read as a
four-byte int, a false result could come back true from the bytes above it.
"""

import ctypes
import os
from ctypes import POINTER, c_bool, c_char_p, c_uint32, c_void_p

from .records import GestureEvent, QXDigitizerInfo, QXTOUCH_REFUSED, TouchPoint

# The environment variable that names the library to load, as a path or a name.
LIBRARY_VARIABLE = "QXTOUCH_LIBRARY"
DEFAULT_LIBRARY = "qxtouch.dll"

QXBool = c_bool
QXWindow = c_void_p

# Each export by its ordinal: its name, its result type and its argument types.
EXPORTS = (
    ("qxTouchGetVersion", c_char_p, ()),  # 1
    ("qxTouchInitialize", QXBool, ()),  # 2
    ("qxTouchDeinitialize", QXBool, ()),  # 3
    ("qxTouchRegisterWindow", QXBool, (QXWindow, QXBool)),  # 4
    ("qxTouchUnregisterWindow", None, (QXWindow,)),  # 5
    ("qxTouchDefTouchProc", None, (QXWindow,)),  # 6
    ("qxTouchGetTouchCount", c_uint32, (QXWindow,)),  # 7
    ("qxTouchGetTouches", c_uint32, (QXWindow, POINTER(TouchPoint), c_uint32)),  # 8
    ("qxTouchDefGestureProc", None, (QXWindow,)),  # 9
    ("qxTouchGetGestureCount", c_uint32, (QXWindow,)),  # 10
    ("qxTouchGetGestures", c_uint32, (QXWindow, POINTER(GestureEvent), c_uint32)),  # 11
    ("qxTouchGetDigitizerCount", c_uint32, ()),  # 12
    ("qxTouchGetDigitizers", c_uint32, (POINTER(QXDigitizerInfo), c_uint32)),  # 13
)
SIGNATURES = {name: (result, arguments) for name, result, arguments in EXPORTS}


def declare(function, result, arguments):
    """Gives a foreign function of the library its result and argument types."""
    function.restype = result
    function.argtypes = arguments
    return function


def _default_path():
    return os.environ.get(LIBRARY_VARIABLE) or DEFAULT_LIBRARY


class QxTouch:
    """qxtouch.dll loaded into the process, its exports declared.

    `path` is a path or a name as ctypes.CDLL takes it; by default the value of the environment
    variable QXTOUCH_LIBRARY, else "qxtouch.dll". A 64-bit Python can load only the x64 DLL and
    a 32-bit one only the x86 DLL. Window handles are ints (or None); records are fetched as
    the structures of qxtouch.records.
    """

    def __init__(self, path=None):
        self.dll = ctypes.CDLL(path or _default_path())
        for name, result, arguments in EXPORTS:
            setattr(self, name, declare(getattr(self.dll, name), result, arguments))

    def like(self, name, export):
        """Another function of the loaded library, declared as the export `export` is."""
        return declare(getattr(self.dll, name), *SIGNATURES[export])

    def version(self):
        return self.qxTouchGetVersion().decode("ascii")

    def initialize(self):
        return self.qxTouchInitialize()

    def deinitialize(self):
        return self.qxTouchDeinitialize()

    def register_window(self, window, gestures=False):
        return self.qxTouchRegisterWindow(window, gestures)

    def unregister_window(self, window):
        self.qxTouchUnregisterWindow(window)

    def discard_touches(self, window):
        self.qxTouchDefTouchProc(window)

    def discard_gestures(self, window):
        self.qxTouchDefGestureProc(window)

    def touch_count(self, window):
        return self.qxTouchGetTouchCount(window)

    def gesture_count(self, window):
        return self.qxTouchGetGestureCount(window)

    def touches(self, window, batch=64):
        """Yields the window's queued touches, oldest first, fetching `batch` at a time until
        a fetch comes back short: what a QXM_TOUCHDATA handler reads."""
        return self._drain(self.qxTouchGetTouches, TouchPoint, window, batch)

    def gestures(self, window, batch=64):
        """The same for the window's queued gesture events (QXM_GESTUREDATA)."""
        return self._drain(self.qxTouchGetGestures, GestureEvent, window, batch)

    def digitizer_count(self):
        return self.qxTouchGetDigitizerCount()

    def digitizers(self):
        """Yields one QXDigitizerInfo per touch screen the library knows, in device-handle order,
        all from one look at its list."""
        while True:
            room = self.qxTouchGetDigitizerCount()
            if room == 0:
                return
            entries = (QXDigitizerInfo * room)()
            entries[0].size = ctypes.sizeof(QXDigitizerInfo)
            count = self.qxTouchGetDigitizers(entries, room)
            if count == QXTOUCH_REFUSED:
                raise ValueError("qxTouchGetDigitizers refused the entry size")
            if count <= room:
                yield from entries[:count]
                return
            # A screen came between the count and the copy: ask again with room for it.

    @staticmethod
    def _drain(fetch, record, window, batch):
        if batch < 1:
            raise ValueError(f"a batch of {batch} records fetches nothing")
        records = (record * batch)()
        while True:
            fetched = fetch(window, records, batch)
            for i in range(fetched):
                yield record.from_buffer_copy(records[i])
            if fetched < batch:
                return


def load(path=None):
    """qxtouch.dll (or the library `path` names) loaded, as a QxTouch."""
    return QxTouch(path)


__all__ = ["DEFAULT_LIBRARY", "EXPORTS", "LIBRARY_VARIABLE", "QXBool", "QxTouch", "declare", "load"]

