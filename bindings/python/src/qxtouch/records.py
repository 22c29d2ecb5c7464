"""The three records of qxtouch.h as ctypes structures, and the constants that fill them.

Each structure's size and field offsets are checked against the header's when this module is
imported: a structure that does not match would make every fetch read the wrong bytes.
"""

import ctypes
from ctypes import c_char, c_float, c_int32, c_uint32

QXM_TOUCHDATA = 0x0470
QXM_GESTUREDATA = 0x0471
QXTOUCH_QUEUE_LIMIT = 65536
QXTOUCH_DIGITIZER_INFO_SIZE_1 = 80
QXTOUCH_REFUSED = 0xFFFFFFFF
QXTOUCH_MONITOR_NAME_CHARS = 32

TOUCH_DOWN = 1
TOUCH_MOVE = 2
TOUCH_UP = 4

GESTURE_BEGIN = 1
GESTURE_UPDATE = 0
GESTURE_END = 4

GESTURE_IN_PLACE = 1
GESTURE_UP = 2
GESTURE_DOWN = 3
GESTURE_RIGHT = 4
GESTURE_LEFT = 5
GESTURE_UP_RIGHT = 6
GESTURE_UP_LEFT = 7
GESTURE_DOWN_RIGHT_BELOW = 8
GESTURE_DOWN_LEFT_BELOW = 9
GESTURE_UP_RIGHT_BELOW = 10
GESTURE_DOWN_RIGHT = 11
GESTURE_UP_LEFT_BELOW = 12
GESTURE_DOWN_LEFT = 13

DIGITIZER_FAMILY_NONE = 0
DIGITIZER_FAMILY_0596 = 1
DIGITIZER_FAMILY_0EEF = 2

PLACED_BY_FAMILY_RULE = 0
PLACED_BY_PEN_SETTINGS = 1
PLACED_BY_CONFIGURATION = 2


def device_handle(device):
    """The HANDLE value a 64-bit process compares with a record's 32-bit device field.

    Windows keeps handles 32 bits significant and sign-extends them, so 0x80000004 is the handle
    0xFFFFFFFF80000004 there; in a 32-bit process the two are the same.
    """
    return ctypes.c_ssize_t(ctypes.c_int32(device).value).value


class _Record(ctypes.Structure):
    def __repr__(self):
        fields = ", ".join(f"{name}={getattr(self, name)!r}" for name, _ in self._fields_)
        return f"{type(self).__name__}({fields})"


class TouchPoint(_Record):
    _fields_ = [
        ("x", c_int32),
        ("y", c_int32),
        ("device", c_uint32),
        ("contactId", c_int32),
        ("state", c_int32),
        ("tick", c_uint32),
    ]


class GestureEvent(_Record):
    _fields_ = [
        ("x", c_int32),
        ("y", c_int32),
        ("contactId", c_int32),
        ("phase", c_int32),
        ("code", c_int32),
        ("speed", c_float),
    ]


class QXDigitizerInfo(_Record):
    _fields_ = [
        ("size", c_uint32),
        ("device", c_uint32),
        ("vendorId", c_uint32),
        ("productId", c_uint32),
        ("family", c_uint32),
        ("monitorName", c_char * QXTOUCH_MONITOR_NAME_CHARS),
        ("left", c_int32),
        ("top", c_int32),
        ("right", c_int32),
        ("bottom", c_int32),
        ("orientation", c_uint32),
        ("placementSource", c_uint32),
        ("calibrated", c_uint32),
    ]


# The header's layouts, as its static assertions state them: size, then each field's offset.
HEADER_LAYOUTS = {
    TouchPoint: (24, {"x": 0, "y": 4, "device": 8, "contactId": 12, "state": 16, "tick": 20}),
    GestureEvent: (24, {"x": 0, "y": 4, "contactId": 8, "phase": 12, "code": 16, "speed": 20}),
    QXDigitizerInfo: (
        80,
        {
            "size": 0,
            "device": 4,
            "vendorId": 8,
            "productId": 12,
            "family": 16,
            "monitorName": 20,
            "left": 52,
            "top": 56,
            "right": 60,
            "bottom": 64,
            "orientation": 68,
            "placementSource": 72,
            "calibrated": 76,
        },
    ),
}


class LayoutError(ImportError):
    """A structure of this binding is not laid out as the header lays out its record."""


def check_layouts(layouts=HEADER_LAYOUTS):
    """Raises LayoutError for the first structure whose size or offsets differ from `layouts`."""
    for record, (size, offsets) in layouts.items():
        if ctypes.sizeof(record) != size:
            raise LayoutError(f"{record.__name__} is {ctypes.sizeof(record)} bytes, the header's {size}")
        declared = {name: getattr(record, name).offset for name, _ in record._fields_}
        if declared != offsets:
            raise LayoutError(f"{record.__name__} lays its fields out at {declared}, the header at {offsets}")


check_layouts()

# What `from qxtouch.records import *` gives: the header's constants and records by their own names.
__all__ = [name for name in list(globals()) if name[0].isupper()]
