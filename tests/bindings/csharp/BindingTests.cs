// The C# binding against the host library and the shim's desktop, run with
// mono. Each check prints its name and whether it passed; the last line
// counts them and the exit status is 1 when any failed.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using Qxtouch;

public static class Shim
{
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void MakeDesktopFn();
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate uint PlugPanelFn([MarshalAs(UnmanagedType.LPStr)] string name);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate uint MakeWindowFn(int left, int top, int right, int bottom);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void SetTickCountFn(uint tick);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    [return:MarshalAs(UnmanagedType.U1)]
    public delegate bool SendContactFn(uint device, byte number, [MarshalAs(UnmanagedType.U1)] bool touching,
                                       ushort rawX, ushort rawY);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    [return:MarshalAs(UnmanagedType.U1)]
    public delegate bool WaitUntilIdleFn(uint timeoutMs);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate uint RecordSizeFn([MarshalAs(UnmanagedType.LPStr)] string record);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate int FieldOffsetFn([MarshalAs(UnmanagedType.LPStr)] string record,
                                      [MarshalAs(UnmanagedType.LPStr)] string field);

    public static MakeDesktopFn MakeDesktop;
    public static PlugPanelFn PlugPanel;
    public static MakeWindowFn MakeWindow;
    public static SetTickCountFn SetTickCount;
    public static SendContactFn SendContact;
    public static WaitUntilIdleFn WaitUntilIdle;
    public static RecordSizeFn RecordSize;
    public static FieldOffsetFn FieldOffset;

    public static void Bind(LoadedModule module)
    {
        foreach (var field in typeof(Shim).GetFields().Where(f => typeof(Delegate).IsAssignableFrom(f.FieldType)))
            field.SetValue(null, module.Function("qxShim" + field.Name, field.FieldType));
    }

    public static IntPtr Window(int left, int top, int right, int bottom)
    {
        return new IntPtr(MakeWindow(left, top, right, bottom));
    }
}

static class BindingTests
{
    static QxTouch touch;
    static int passed, failed;

    static void Check(bool condition, string what)
    {
        if (!condition) throw new Exception(what);
    }

    static void Equal<T>(T expected, T actual, string what)
    {
        if (!EqualityComparer<T>.Default.Equals(expected, actual))
            throw new Exception(string.Format("{0}: expected {1}, got {2}", what, expected, actual));
    }

    static void SequenceEqual<T>(IList<T> expected, IList<T> actual, string what)
    {
        Equal(expected.Count, actual.Count, what + ": count");
        for (int i = 0; i < expected.Count; ++i) Equal(expected[i], actual[i], what + " " + i);
    }

    static void Run(string name, Action test)
    {
        try {
            test();
            ++passed;
            Console.WriteLine("PASS " + name);
        } catch (Exception e) {
            ++failed;
            Console.WriteLine("FAIL " + name + ": " + e.Message);
        } finally {
            touch.Deinitialize();
        }
    }

    static void LoadsTheLibraryTheEnvironmentNames()
    {
        Equal(Environment.GetEnvironmentVariable(Native.LibraryVariable), touch.Module.Path, "path");
        Equal("0.14", touch.Version, "version");
    }

    static void RecordsAreLaidOutAsTheCompilerLaysOutTheHeader()
    {
        foreach (RecordLayout layout in RecordLayouts.Header) {
            Equal((int)Shim.RecordSize(layout.HeaderName), Marshal.SizeOf(layout.Record), layout.HeaderName);
            Equal(layout.Size, Marshal.SizeOf(layout.Record), layout.HeaderName + " in the table");
            foreach (var field in layout.Offsets) {
                // The header's field names are the binding's, in lower camel case.
                string headerField = field.Key == "MonitorNameBytes"
                                         ? "monitorName"
                                         : char.ToLowerInvariant(field.Key[0]) + field.Key.Substring(1);
                int offset = Shim.FieldOffset(layout.HeaderName, headerField);
                Equal(offset, Marshal.OffsetOf(layout.Record, field.Key).ToInt32(), layout.HeaderName + "." + headerField);
                Equal(offset, field.Value, layout.HeaderName + "." + headerField + " in the table");
            }
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    struct Short
    {
        public int X;
        public short Y;
    }

    static void ARecordOffTheHeaderIsRefused()
    {
        var cases = new[] {
            new { Layout = new RecordLayout(typeof(Short), "Short", 6, "X", 0, "Y", 4),
                  Message = "Short is 8 bytes, the header's 6" },
            new { Layout = new RecordLayout(typeof(Short), "Short", 8, "X", 0, "Y", 2),
                  Message = "Short.Y is at 4, the header's at 2" },
            new { Layout = new RecordLayout(typeof(Short), "Short", 8, "X", 0),
                  Message = "Short has 2 fields, the header's 1" },
        };
        foreach (var c in cases) {
            string message = null;
            try {
                RecordLayouts.Check(new[] { c.Layout });
            } catch (LayoutException e) {
                message = e.Message;
            }
            Equal(c.Message, message, "refusal");
        }
    }

    // The binding's own delegate for a bool result, over a function that
    // leaves garbage above the byte it returns.
    static void AFalseResultWithBitsAboveItsByteReadsFalse()
    {
        var binding = (Native.BoolResult)touch.Module.Function("qxShimFalseWithUpperBits", typeof(Native.BoolResult));
        Equal(false, binding(), "through the binding's delegate");
    }

    // Mono reads only the low byte of a bool result whatever its
    // marshalling says, so the call above passes with a four-byte BOOL too:
    // the declarations themselves are what .NET on Windows goes by.
    static void EveryExportIsCdeclWithItsBoolsOneByte()
    {
        foreach (FieldInfo field in typeof(Exports).GetFields()) {
            var convention = (UnmanagedFunctionPointerAttribute)Attribute.GetCustomAttribute(
                field.FieldType, typeof(UnmanagedFunctionPointerAttribute));
            Check(convention != null && convention.CallingConvention == CallingConvention.Cdecl, field.Name + " is cdecl");
            MethodInfo invoke = field.FieldType.GetMethod("Invoke");
            foreach (ParameterInfo p in invoke.GetParameters().Concat(new[] { invoke.ReturnParameter })) {
                if (p.ParameterType != typeof(bool)) continue;
                var marshalAs = (MarshalAsAttribute[])p.GetCustomAttributes(typeof(MarshalAsAttribute), false);
                Check(marshalAs.Length == 1 && marshalAs[0].Value == UnmanagedType.U1,
                      field.Name + " marshals " + (p.Name ?? "its result") + " as one byte");
            }
        }
    }

    static void BoolResultsAndArgumentsCrossAsOneByte()
    {
        Shim.MakeDesktop();
        Equal(false, touch.Deinitialize(), "deinitialize, never started");
        Equal(false, touch.RegisterWindow(IntPtr.Zero, true), "register the null window");
        IntPtr window = Shim.Window(100, 100, 900, 700);
        Equal(true, touch.RegisterWindow(window, true), "register");
        Equal(true, touch.Initialize(), "initialize");
        Equal(true, touch.Deinitialize(), "deinitialize");
    }

    // A stroke to the right on the vendor-0x0596 panel (report 16, full
    // scale 0x8000) over a window at (100, 100) on the 1920 x 1080 monitor:
    // tick, touching, raw x and y, and the screen pixel each lands on.
    static readonly object[][] stroke = {
        new object[] { 1000u, true, (ushort)5120, (ushort)12137 },   // (300, 400)
        new object[] { 1010u, true, (ushort)5803, (ushort)12197 },   // (340, 402)
        new object[] { 1020u, true, (ushort)6486, (ushort)12258 },   // (380, 404)
        new object[] { 1030u, true, (ushort)7168, (ushort)12319 },   // (420, 406)
        new object[] { 1040u, false, (ushort)7851, (ushort)12380 },  // (460, 408)
    };

    static IntPtr StrokeWindow(out uint device)
    {
        Shim.MakeDesktop();
        device = Shim.PlugPanel("panel0596");
        IntPtr window = Shim.Window(100, 100, 900, 700);
        Check(touch.RegisterWindow(window, false) && touch.RegisterWindow(window, true), "registered");
        Check(touch.Initialize() && Shim.WaitUntilIdle(10000), "started");
        foreach (object[] sample in stroke) {
            Shim.SetTickCount((uint)sample[0]);
            Check(Shim.SendContact(device, 0, (bool)sample[1], (ushort)sample[2], (ushort)sample[3]), "sent");
            Check(Shim.WaitUntilIdle(10000), "idle");
        }
        return window;
    }

    static TouchPoint Touch(int x, int y, uint device, int contactId, TouchState state, uint tick)
    {
        return new TouchPoint { X = x, Y = y, Device = device, ContactId = contactId, State = state, Tick = tick };
    }

    static GestureEvent Gesture(int x, int y, int contactId, GesturePhase phase, GestureCode code, float speed)
    {
        return new GestureEvent { X = x, Y = y, ContactId = contactId, Phase = phase, Code = code, Speed = speed };
    }

    static void AStrokeIsFetchedAsTouchesAndAGesture()
    {
        uint d;
        IntPtr window = StrokeWindow(out d);
        Equal(5u, touch.TouchCount(window), "touch count");
        SequenceEqual(new[] {
            Touch(200, 300, d, 1, TouchState.Down, 1000), Touch(240, 302, d, 1, TouchState.Move, 1010),
            Touch(280, 304, d, 1, TouchState.Move, 1020), Touch(320, 306, d, 1, TouchState.Move, 1030),
            Touch(360, 308, d, 1, TouchState.Up, 1040),
        }, touch.Touches(window, 2).ToList(), "touches");
        Equal(0u, touch.TouchCount(window), "touches left");
        // 160 pixels in 40 ms: 4 pixels per millisecond.
        SequenceEqual(new[] {
            Gesture(200, 300, 1, GesturePhase.Begin, GestureCode.Right, 0.0f),
            Gesture(360, 308, 1, GesturePhase.End, GestureCode.Right, 4.0f),
        }, touch.Gestures(window).ToList(), "gestures");
        Equal(0, touch.Gestures(window).Count(), "gestures left");
    }

    static void DiscardedRecordsAreNotFetched()
    {
        uint d;
        IntPtr window = StrokeWindow(out d);
        touch.DiscardTouches(window);
        touch.DiscardGestures(window);
        Equal(0u, touch.TouchCount(window) + touch.GestureCount(window), "records left");
        touch.UnregisterWindow(window);
        Equal(0, touch.Touches(window).Count(), "touches of an unregistered window");
    }

    static void ABatchOfNoRecordsIsRefused()
    {
        var drains = new Action[] { () => touch.Touches(new IntPtr(1), 0), () => touch.Gestures(new IntPtr(1), 0) };
        foreach (Action drain in drains) {
            string refused = null;
            try {
                drain();
            } catch (ArgumentOutOfRangeException e) {
                refused = e.ParamName;
            }
            Equal("batch", refused, "refused argument");
        }
    }

    static void DigitizersAreListedWithTheirMonitor()
    {
        Shim.MakeDesktop();
        Equal(0, touch.Digitizers().Length, "before a start");
        uint device = Shim.PlugPanel("panel0596");
        Check(touch.Initialize() && Shim.WaitUntilIdle(10000), "started");
        Equal(1u, touch.DigitizerCount(), "count");
        DigitizerInfo[] listed = touch.Digitizers();
        Equal(1, listed.Length, "listed");
        DigitizerInfo d = listed[0];
        Equal("80 " + device + " 1430 1280 Family0596 \\\\.\\DISPLAY1 0 0 1920 1080 0 FamilyRule 0",
              string.Join(" ", d.Size, d.Device, d.VendorId, d.ProductId, d.Family, d.MonitorName, d.Left, d.Top,
                          d.Right, d.Bottom, d.Orientation, d.PlacementSource, d.Calibrated),
              "entry");
    }

    static int Main()
    {
        touch = QxTouch.Load();
        Shim.Bind(touch.Module);
        Run("LoadsTheLibraryTheEnvironmentNames", LoadsTheLibraryTheEnvironmentNames);
        Run("RecordsAreLaidOutAsTheCompilerLaysOutTheHeader", RecordsAreLaidOutAsTheCompilerLaysOutTheHeader);
        Run("ARecordOffTheHeaderIsRefused", ARecordOffTheHeaderIsRefused);
        Run("AFalseResultWithBitsAboveItsByteReadsFalse", AFalseResultWithBitsAboveItsByteReadsFalse);
        Run("EveryExportIsCdeclWithItsBoolsOneByte", EveryExportIsCdeclWithItsBoolsOneByte);
        Run("BoolResultsAndArgumentsCrossAsOneByte", BoolResultsAndArgumentsCrossAsOneByte);
        Run("AStrokeIsFetchedAsTouchesAndAGesture", AStrokeIsFetchedAsTouchesAndAGesture);
        Run("DiscardedRecordsAreNotFetched", DiscardedRecordsAreNotFetched);
        Run("ABatchOfNoRecordsIsRefused", ABatchOfNoRecordsIsRefused);
        Run("DigitizersAreListedWithTheirMonitor", DigitizersAreListedWithTheirMonitor);
        Console.WriteLine("{0} passed, {1} failed", passed, failed);
        return failed == 0 ? 0 : 1;
    }
}
