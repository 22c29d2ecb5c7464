// qxtouch.dll for .NET: the exports with the records fetched as arrays.
//
//     var touch = QxTouch.Load();             // or QxTouch.Load(path)
//     touch.RegisterWindow(form.Handle, false);
//     touch.Initialize();
//     // in the window procedure, on Messages.TouchData:
//     foreach (TouchPoint t in touch.Touches(hwnd)) ...
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Qxtouch
{
    public sealed class QxTouch
    {
        public readonly LoadedModule Module;
        public readonly Exports Exports;

        QxTouch(LoadedModule module)
        {
            Module = module;
            Exports = new Exports(module);
        }

        // Loads the DLL (Native.DefaultLibraryPath when path is null) once
        // the records are found to match the header.
        public static QxTouch Load(string path = null)
        {
            RecordLayouts.Check(RecordLayouts.Header);
            return new QxTouch(new LoadedModule(path ?? Native.DefaultLibraryPath()));
        }

        public string Version
        {
            get { return Marshal.PtrToStringAnsi(Exports.qxTouchGetVersion()); }
        }

        public bool Initialize() { return Exports.qxTouchInitialize(); }
        public bool Deinitialize() { return Exports.qxTouchDeinitialize(); }
        public bool RegisterWindow(IntPtr window, bool gestures) { return Exports.qxTouchRegisterWindow(window, gestures); }
        public void UnregisterWindow(IntPtr window) { Exports.qxTouchUnregisterWindow(window); }
        public void DiscardTouches(IntPtr window) { Exports.qxTouchDefTouchProc(window); }
        public void DiscardGestures(IntPtr window) { Exports.qxTouchDefGestureProc(window); }
        public uint TouchCount(IntPtr window) { return Exports.qxTouchGetTouchCount(window); }
        public uint GestureCount(IntPtr window) { return Exports.qxTouchGetGestureCount(window); }
        public uint DigitizerCount() { return Exports.qxTouchGetDigitizerCount(); }

        // The window's queued touches, oldest first, fetched `batch` at a
        // time until a fetch comes back short: what a handler of
        // Messages.TouchData reads.
        public IEnumerable<TouchPoint> Touches(IntPtr window, int batch = 64)
        {
            return Drain(new TouchPoint[Batch(batch)], (records, n) => Exports.qxTouchGetTouches(window, records, n));
        }

        // The same for the window's gesture events (Messages.GestureData).
        public IEnumerable<GestureEvent> Gestures(IntPtr window, int batch = 64)
        {
            return Drain(new GestureEvent[Batch(batch)], (records, n) => Exports.qxTouchGetGestures(window, records, n));
        }

        static int Batch(int batch)
        {
            if (batch < 1) throw new ArgumentOutOfRangeException("batch", batch, "a batch fetches at least one record");
            return batch;
        }

        static IEnumerable<T> Drain<T>(T[] records, Func<T[], uint, uint> fetch)
        {
            uint fetched;
            do {
                fetched = fetch(records, (uint)records.Length);
                for (int i = 0; i < fetched; ++i) yield return records[i];
            } while (fetched == records.Length);
        }

        // One entry per touch screen the library knows, in device-handle
        // order, all from one look at its list.
        public DigitizerInfo[] Digitizers()
        {
            while (true) {
                uint room = Exports.qxTouchGetDigitizerCount();
                if (room == 0) return new DigitizerInfo[0];
                var entries = new DigitizerInfo[room];
                for (int i = 0; i < entries.Length; ++i) entries[i] = DigitizerInfo.Empty();
                uint count = Exports.qxTouchGetDigitizers(entries, room);
                if (count == Native.Refused) throw new InvalidOperationException("qxTouchGetDigitizers refused the entry size");
                if (count <= room) {
                    Array.Resize(ref entries, (int)count);
                    return entries;
                }
                // A screen came between the count and the copy: ask again with room for it.
            }
        }
    }
}
