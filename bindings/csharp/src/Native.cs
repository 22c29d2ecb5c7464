// The DLL's exports as delegates over the addresses of a loaded module.
//
// Every export is cdecl (the delegates' UnmanagedFunctionPointer), every
// QXBool result and argument is one byte (MarshalAs U1): .NET marshals a
// bool as a four-byte BOOL by default, which reads a false result as true
// when the bytes above it are not zero, and passes three bytes the DLL does
// not read. The version string is the DLL's own static text, taken as an
// IntPtr: marshalled as a string result it would be freed by the caller.
using System;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Qxtouch
{
    public static class Native
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate IntPtr TextResult();
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        [return:MarshalAs(UnmanagedType.U1)]
        public delegate bool BoolResult();
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        [return:MarshalAs(UnmanagedType.U1)]
        public delegate bool WindowRegistration(IntPtr window, [MarshalAs(UnmanagedType.U1)] bool gestures);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate void WindowAction(IntPtr window);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate uint WindowCount(IntPtr window);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate uint TouchFetch(IntPtr window, [Out] TouchPoint[] touches, uint maximum);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate uint GestureFetch(IntPtr window, [Out] GestureEvent[] gestures, uint maximum);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate uint Count();
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate uint DigitizerFetch([In, Out] DigitizerInfo[] digitizers, uint maximum);

        // What qxTouchGetDigitizers returns for a call it refuses.
        public const uint Refused = 0xFFFFFFFF;

        // The environment variable that names the library to load.
        public const string LibraryVariable = "QXTOUCH_LIBRARY";
        public const string LibraryName = "qxtouch.dll";

        // The DLL for this process: the one QXTOUCH_LIBRARY names; else, on
        // Windows, x64\qxtouch.dll or x86\qxtouch.dll beside this assembly
        // by the process's bitness (a process loads only its own
        // architecture's DLL), where it is; else qxtouch.dll, found by the
        // system's search.
        public static string DefaultLibraryPath()
        {
            string named = Environment.GetEnvironmentVariable(LibraryVariable);
            if (!string.IsNullOrEmpty(named)) return named;
            // A single-file application's assemblies have no location: its folder stands in.
            string assembly = typeof(Native).Assembly.Location;
            string folder = string.IsNullOrEmpty(assembly) ? AppDomain.CurrentDomain.BaseDirectory
                                                           : Path.GetDirectoryName(assembly);
            string beside = Path.Combine(folder, Path.Combine(ArchitectureFolder(), LibraryName));
            return File.Exists(beside) ? beside : LibraryName;
        }

        public static string ArchitectureFolder()
        {
            return IntPtr.Size == 8 ? "x64" : "x86";
        }
    }

    // Each export by its ordinal: the field's name is the export's, its type
    // the delegate of the export's signature. QxTouch.Load binds every field.
    public sealed class Exports
    {
        public Native.TextResult qxTouchGetVersion;                 // 1
        public Native.BoolResult qxTouchInitialize;                 // 2
        public Native.BoolResult qxTouchDeinitialize;               // 3
        public Native.WindowRegistration qxTouchRegisterWindow;     // 4
        public Native.WindowAction qxTouchUnregisterWindow;         // 5
        public Native.WindowAction qxTouchDefTouchProc;             // 6
        public Native.WindowCount qxTouchGetTouchCount;             // 7
        public Native.TouchFetch qxTouchGetTouches;                 // 8
        public Native.WindowAction qxTouchDefGestureProc;           // 9
        public Native.WindowCount qxTouchGetGestureCount;           // 10
        public Native.GestureFetch qxTouchGetGestures;              // 11
        public Native.Count qxTouchGetDigitizerCount;               // 12
        public Native.DigitizerFetch qxTouchGetDigitizers;          // 13

        internal Exports(LoadedModule module)
        {
            foreach (FieldInfo field in typeof(Exports).GetFields(BindingFlags.Instance | BindingFlags.Public))
                field.SetValue(this, module.Function(field.Name, field.FieldType));
        }
    }

    // A native library loaded for the life of the process: LoadLibraryW and
    // GetProcAddress on Windows, dlopen and dlsym elsewhere (the host tests).
    public sealed class LoadedModule
    {
        public readonly string Path;
        readonly IntPtr handle;

        public LoadedModule(string path)
        {
            Path = path;
            handle = OnWindows ? LoadLibraryW(path) : dlopen(path, RtldNow);
            if (handle == IntPtr.Zero)
                throw new DllNotFoundException(
                    string.Format("cannot load {0}: {1}", path,
                                  OnWindows ? "error " + Marshal.GetLastWin32Error() : Marshal.PtrToStringAnsi(dlerror())));
        }

        // The export `name` as a delegate of `type`, which says its
        // calling convention and marshalling.
        public Delegate Function(string name, Type type)
        {
            IntPtr address = OnWindows ? GetProcAddress(handle, name) : dlsym(handle, name);
            if (address == IntPtr.Zero)
                throw new EntryPointNotFoundException(string.Format("{0} has no export {1}", Path, name));
            return Marshal.GetDelegateForFunctionPointer(address, type);
        }

        static bool OnWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        const int RtldNow = 2;

        [DllImport("kernel32", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibraryW(string path);
        [DllImport("kernel32", CharSet = CharSet.Ansi, ExactSpelling = true)]
        static extern IntPtr GetProcAddress(IntPtr module, string name);
        [DllImport("libdl.so.2")]
        static extern IntPtr dlopen(string path, int flags);
        [DllImport("libdl.so.2")]
        static extern IntPtr dlsym(IntPtr module, string name);
        [DllImport("libdl.so.2")]
        static extern IntPtr dlerror();
    }
}
