// A window that prints the touches and gestures qxtouch sends it. Windows
// only: made with user32 directly, so that it needs nothing beyond mscorlib.
//
//     TouchWindow.exe [path\to\qxtouch.dll]
//
// Close the window to stop.
using System;
using System.Runtime.InteropServices;
using Qxtouch;

static class TouchWindow
{
    const uint WM_DESTROY = 0x0002;
    const uint WS_OVERLAPPEDWINDOW = 0x00CF0000;
    const uint WS_VISIBLE = 0x10000000;
    const int CW_USEDEFAULT = unchecked((int)0x80000000);

    // user32 calls a window procedure as stdcall, though qxtouch itself is cdecl.
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    delegate IntPtr WindowProcedure(IntPtr window, uint message, IntPtr wParam, IntPtr lParam);

    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
    struct WindowClass
    {
        public uint Style;
        public WindowProcedure Procedure;
        public int ClassExtra;
        public int WindowExtra;
        public IntPtr Instance;
        public IntPtr Icon;
        public IntPtr Cursor;
        public IntPtr Background;
        public string MenuName;
        public string ClassName;
    }

    [StructLayout(LayoutKind.Sequential)]
    struct Message
    {
        public IntPtr Window;
        public uint Id;
        public IntPtr WParam;
        public IntPtr LParam;
        public uint Time;
        public int X;
        public int Y;
    }

    [DllImport("user32", CharSet = CharSet.Unicode, SetLastError = true)]
    static extern ushort RegisterClassW(ref WindowClass windowClass);
    [DllImport("user32", CharSet = CharSet.Unicode, SetLastError = true)]
    static extern IntPtr CreateWindowExW(uint exStyle, string className, string title, uint style, int x, int y,
                                         int width, int height, IntPtr parent, IntPtr menu, IntPtr instance,
                                         IntPtr parameter);
    [DllImport("user32")]
    static extern IntPtr DefWindowProcW(IntPtr window, uint message, IntPtr wParam, IntPtr lParam);
    [DllImport("user32")]
    static extern int GetMessageW(out Message message, IntPtr window, uint first, uint last);
    [DllImport("user32")]
    static extern bool TranslateMessage(ref Message message);
    [DllImport("user32")]
    static extern IntPtr DispatchMessageW(ref Message message);
    [DllImport("user32")]
    static extern void PostQuitMessage(int exitCode);
    [DllImport("kernel32", CharSet = CharSet.Unicode)]
    static extern IntPtr GetModuleHandleW(string name);

    static QxTouch touch;
    static WindowProcedure procedure = Procedure;  // kept alive for as long as the window lives

    static IntPtr Procedure(IntPtr window, uint message, IntPtr wParam, IntPtr lParam)
    {
        switch (message) {
            case Messages.TouchData:
                foreach (TouchPoint t in touch.Touches(window))
                    Console.WriteLine("touch {0} {1} at ({2}, {3}) device 0x{4:x} tick {5}", t.ContactId, t.State, t.X,
                                      t.Y, Handles.Device(t.Device).ToInt64(), t.Tick);
                return IntPtr.Zero;
            case Messages.GestureData:
                foreach (GestureEvent g in touch.Gestures(window))
                    Console.WriteLine("gesture {0} {1} of contact {2} at ({3}, {4}) {5:F2} px/ms", g.Code, g.Phase,
                                      g.ContactId, g.X, g.Y, g.Speed);
                return IntPtr.Zero;
            case WM_DESTROY:
                PostQuitMessage(0);
                return IntPtr.Zero;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static int Main(string[] arguments)
    {
        touch = QxTouch.Load(arguments.Length > 0 ? arguments[0] : null);
        Console.WriteLine("qxtouch {0} from {1}", touch.Version, touch.Module.Path);

        IntPtr instance = GetModuleHandleW(null);
        var windowClass = new WindowClass { Procedure = procedure, Instance = instance, Background = new IntPtr(6),
                                            ClassName = "qxtouchCSharpSample" };
        if (RegisterClassW(ref windowClass) == 0) return Marshal.GetLastWin32Error();
        IntPtr window = CreateWindowExW(0, windowClass.ClassName, "qxtouch from C#", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                        CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, IntPtr.Zero, IntPtr.Zero, instance,
                                        IntPtr.Zero);
        if (window == IntPtr.Zero) return Marshal.GetLastWin32Error();

        touch.RegisterWindow(window, false);
        touch.RegisterWindow(window, true);
        if (!touch.Initialize()) {
            Console.Error.WriteLine("qxTouchInitialize failed");
            return 1;
        }
        foreach (DigitizerInfo screen in touch.Digitizers())
            Console.WriteLine("digitizer {0:x4}:{1:x4} on {2}", screen.VendorId, screen.ProductId, screen.MonitorName);

        Message message;
        while (GetMessageW(out message, IntPtr.Zero, 0, 0) > 0) {
            TranslateMessage(ref message);
            DispatchMessageW(ref message);
        }
        touch.UnregisterWindow(window);
        touch.Deinitialize();
        return 0;
    }
}
