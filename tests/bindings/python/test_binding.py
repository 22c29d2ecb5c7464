"""The Python binding, installed with pip, against the host library and the shim's desktop."""

import ctypes
import os
import pathlib
import py_compile
import types

import pytest

import qxtouch

SOURCE = pathlib.Path(__file__).resolve().parents[3]


@pytest.fixture(scope="module")
def touch():
    return qxtouch.load()


@pytest.fixture(scope="module")
def shim(touch):
    declarations = {
        "qxShimMakeDesktop": (None, ()),
        "qxShimPlugPanel": (ctypes.c_uint32, (ctypes.c_char_p,)),
        "qxShimMakeWindow": (ctypes.c_uint32, (ctypes.c_int32,) * 4),
        "qxShimSetTickCount": (None, (ctypes.c_uint32,)),
        "qxShimSendContact": (
            ctypes.c_bool,
            (ctypes.c_uint32, ctypes.c_uint8, ctypes.c_bool, ctypes.c_uint16, ctypes.c_uint16),
        ),
        "qxShimWaitUntilIdle": (ctypes.c_bool, (ctypes.c_uint32,)),
        "qxShimRecordSize": (ctypes.c_uint32, (ctypes.c_char_p,)),
        "qxShimFieldOffset": (ctypes.c_int32, (ctypes.c_char_p, ctypes.c_char_p)),
    }
    return types.SimpleNamespace(
        **{name: qxtouch.declare(getattr(touch.dll, name), *d) for name, d in declarations.items()})


@pytest.fixture
def desktop(touch, shim):
    shim.qxShimMakeDesktop()
    yield shim
    touch.deinitialize()


def test_loads_the_library_the_environment_names(touch):
    assert touch.dll._name == os.environ["QXTOUCH_LIBRARY"]
    assert touch.version() == "0.14"


@pytest.mark.parametrize("record", [qxtouch.TouchPoint, qxtouch.GestureEvent, qxtouch.QXDigitizerInfo])
def test_records_are_laid_out_as_the_compiler_lays_out_the_header(shim, record):
    name = record.__name__.encode()
    assert ctypes.sizeof(record) == shim.qxShimRecordSize(name)
    for field, _ in record._fields_:
        assert getattr(record, field).offset == shim.qxShimFieldOffset(name, field.encode()), field
    # The header's table that the import checks lists the same fields.
    size, offsets = qxtouch.records.HEADER_LAYOUTS[record]
    assert size == shim.qxShimRecordSize(name)
    assert {f: shim.qxShimFieldOffset(name, f.encode()) for f in offsets} == offsets


def test_a_structure_off_the_header_is_refused():
    class Short(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int16)]

    with pytest.raises(qxtouch.LayoutError, match="Short is 8 bytes, the header's 6"):
        qxtouch.records.check_layouts({Short: (6, {"x": 0, "y": 4})})
    with pytest.raises(qxtouch.LayoutError, match="Short lays its fields out"):
        qxtouch.records.check_layouts({Short: (8, {"x": 0, "y": 2})})


def test_a_false_result_with_bits_above_its_byte_reads_false(touch):
    # Declared as qxTouchInitialize is: the binding's bool result, not one of the test's own.
    false_with_upper_bits = touch.like("qxShimFalseWithUpperBits", "qxTouchInitialize")
    assert false_with_upper_bits() is False
    # The same bytes read as a four-byte int, as a careless declaration would, say true.
    as_int = qxtouch.declare(touch.dll.qxShimFalseWithUpperBits, ctypes.c_int, ())
    assert as_int() != 0


def test_bool_results_and_arguments_cross_as_one_byte(touch, desktop):
    assert touch.deinitialize() is False  # never started
    assert touch.register_window(None, True) is False
    window = desktop.qxShimMakeWindow(100, 100, 900, 700)
    assert touch.register_window(window, True) is True
    assert touch.initialize() is True
    assert touch.deinitialize() is True


# A stroke to the right on the vendor-0x0596 panel (report 16, full scale 0x8000) over a window
# at (100, 100) on the 1920 x 1080 monitor: tick, touching, raw x and y, and the screen pixel
# each raw value lands on.
STROKE = [
    (1000, True, 5120, 12137),  # (300, 400)
    (1010, True, 5803, 12197),  # (340, 402)
    (1020, True, 6486, 12258),  # (380, 404)
    (1030, True, 7168, 12319),  # (420, 406)
    (1040, False, 7851, 12380),  # (460, 408)
]


def send_stroke(desktop, device):
    for tick, touching, raw_x, raw_y in STROKE:
        desktop.qxShimSetTickCount(tick)
        assert desktop.qxShimSendContact(device, 0, touching, raw_x, raw_y)
        assert desktop.qxShimWaitUntilIdle(10000)


def fields(record):
    return tuple(getattr(record, name) for name, _ in record._fields_)


def test_a_stroke_is_fetched_as_touches_and_a_gesture(touch, desktop):
    device = desktop.qxShimPlugPanel(b"panel0596")
    window = desktop.qxShimMakeWindow(100, 100, 900, 700)
    assert touch.register_window(window, False)
    assert touch.register_window(window, True)
    assert touch.initialize()
    assert desktop.qxShimWaitUntilIdle(10000)
    send_stroke(desktop, device)

    assert touch.touch_count(window) == 5
    assert [fields(t) for t in touch.touches(window, batch=2)] == [
        (200, 300, device, 1, qxtouch.TOUCH_DOWN, 1000),
        (240, 302, device, 1, qxtouch.TOUCH_MOVE, 1010),
        (280, 304, device, 1, qxtouch.TOUCH_MOVE, 1020),
        (320, 306, device, 1, qxtouch.TOUCH_MOVE, 1030),
        (360, 308, device, 1, qxtouch.TOUCH_UP, 1040),
    ]
    assert touch.touch_count(window) == 0
    # 160 pixels in 40 ms: 4 pixels per millisecond.
    assert [fields(g) for g in touch.gestures(window)] == [
        (200, 300, 1, qxtouch.GESTURE_BEGIN, qxtouch.GESTURE_RIGHT, 0.0),
        (360, 308, 1, qxtouch.GESTURE_END, qxtouch.GESTURE_RIGHT, 4.0),
    ]
    assert list(touch.gestures(window)) == []


def test_discarded_records_are_not_fetched(touch, desktop):
    device = desktop.qxShimPlugPanel(b"panel0596")
    window = desktop.qxShimMakeWindow(100, 100, 900, 700)
    assert touch.register_window(window, False) and touch.register_window(window, True)
    assert touch.initialize() and desktop.qxShimWaitUntilIdle(10000)
    send_stroke(desktop, device)
    touch.discard_touches(window)
    touch.discard_gestures(window)
    assert (touch.touch_count(window), touch.gesture_count(window)) == (0, 0)
    touch.unregister_window(window)
    assert list(touch.touches(window)) == []


@pytest.mark.parametrize("drain", ["touches", "gestures"])
def test_a_batch_of_no_records_is_refused(touch, drain):
    with pytest.raises(ValueError, match="a batch of 0 records fetches nothing"):
        next(getattr(touch, drain)(1, batch=0))


def test_digitizers_are_listed_with_their_monitor(touch, desktop):
    assert list(touch.digitizers()) == []
    device = desktop.qxShimPlugPanel(b"panel0596")
    assert touch.initialize() and desktop.qxShimWaitUntilIdle(10000)
    listed = list(touch.digitizers())
    assert touch.digitizer_count() == 1
    assert [fields(d) for d in listed] == [
        (80, device, 0x0596, 0x0500, qxtouch.DIGITIZER_FAMILY_0596, b"\\\\.\\DISPLAY1", 0, 0, 1920, 1080, 0,
         qxtouch.PLACED_BY_FAMILY_RULE, 0)
    ]


def test_the_sample_compiles(tmp_path):
    py_compile.compile(str(SOURCE / "bindings/python/samples/touch_window.py"), cfile=str(tmp_path / "sample.pyc"),
                       doraise=True)
