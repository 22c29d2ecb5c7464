"""qxtouch: multi-touch input and stroke gestures from USB HID touch screens, through ctypes.

    import qxtouch
    touch = qxtouch.load()                 # qxtouch.dll, or QXTOUCH_LIBRARY
    touch.register_window(hwnd, gestures=False)
    touch.initialize()
    ...                                    # on QXM_TOUCHDATA:
    for point in touch.touches(hwnd):
        print(point.x, point.y, point.contactId, point.state)
"""

from .library import DEFAULT_LIBRARY, EXPORTS, LIBRARY_VARIABLE, QXBool, QxTouch, declare, load
from .records import *  # noqa: F401,F403 - the header's constants and records, by their own names
from .records import GestureEvent, LayoutError, QXDigitizerInfo, TouchPoint, device_handle

__version__ = "0.14"
