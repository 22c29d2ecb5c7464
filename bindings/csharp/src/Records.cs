// The three records of qxtouch.h and the constants that fill them. Their
// layouts are checked against the header's when the library is loaded
// (RecordLayouts.Check): a record that does not match would make every fetch
// read the wrong bytes.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Qxtouch
{
    public static class Messages
    {
        public const int TouchData = 0x0470;    // QXM_TOUCHDATA
        public const int GestureData = 0x0471;  // QXM_GESTUREDATA
    }

    public enum TouchState
    {
        Down = 1,
        Move = 2,
        Up = 4,
    }

    public enum GesturePhase
    {
        Update = 0,
        Begin = 1,
        End = 4,
    }

    public enum GestureCode
    {
        InPlace = 1,
        Up = 2,
        Down = 3,
        Right = 4,
        Left = 5,
        UpRight = 6,
        UpLeft = 7,
        DownRightBelow = 8,
        DownLeftBelow = 9,
        UpRightBelow = 10,
        DownRight = 11,
        UpLeftBelow = 12,
        DownLeft = 13,
    }

    public enum DigitizerFamily
    {
        None = 0,
        Family0596 = 1,
        Family0EEF = 2,
    }

    public enum PlacementSource
    {
        FamilyRule = 0,
        PenSettings = 1,
        Configuration = 2,
    }

    // TouchPoint: one contact of one digitizer at one moment.
    [StructLayout(LayoutKind.Sequential)]
    public struct TouchPoint
    {
        public int X;
        public int Y;
        public uint Device;  // 32 bits in both processes: see Handles.Device
        public int ContactId;
        public TouchState State;
        public uint Tick;
    }

    // GestureEvent: one event of a recognised stroke.
    [StructLayout(LayoutKind.Sequential)]
    public struct GestureEvent
    {
        public int X;
        public int Y;
        public int ContactId;
        public GesturePhase Phase;
        public GestureCode Code;
        public float Speed;
    }

    // QXDigitizerInfo: one touch screen and where the library put it. Make
    // one with Empty(): the library reads Size from the first entry.
    [StructLayout(LayoutKind.Sequential)]
    public struct DigitizerInfo
    {
        public const int Size1 = 80;           // QXTOUCH_DIGITIZER_INFO_SIZE_1
        public const int MonitorNameChars = 32;  // QXTOUCH_MONITOR_NAME_CHARS

        public uint Size;
        public uint Device;
        public uint VendorId;
        public uint ProductId;
        public DigitizerFamily Family;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = MonitorNameChars)]
        public byte[] MonitorNameBytes;  // ANSI, NUL-terminated
        public int Left;
        public int Top;
        public int Right;
        public int Bottom;
        public uint Orientation;
        public PlacementSource PlacementSource;
        public uint Calibrated;

        public static DigitizerInfo Empty()
        {
            return new DigitizerInfo { Size = (uint)Marshal.SizeOf(typeof(DigitizerInfo)),
                                       MonitorNameBytes = new byte[MonitorNameChars] };
        }

        // "\\.\DISPLAY2"; empty when the screen covers no monitor.
        public string MonitorName
        {
            get
            {
                int length = Array.IndexOf(MonitorNameBytes, (byte)0);
                if (length < 0) length = MonitorNameBytes.Length;
                var handle = GCHandle.Alloc(MonitorNameBytes, GCHandleType.Pinned);
                try {
                    return Marshal.PtrToStringAnsi(handle.AddrOfPinnedObject(), length);
                } finally {
                    handle.Free();
                }
            }
        }
    }

    public static class Handles
    {
        // The HANDLE a 64-bit process compares with a record's 32-bit device
        // field: Windows keeps handles 32 bits significant and sign-extends
        // them, so 0x80000004 is 0xFFFFFFFF80000004 there.
        public static IntPtr Device(uint device)
        {
            return new IntPtr(unchecked((int)device));
        }
    }

    public class LayoutException : Exception
    {
        public LayoutException(string message) : base(message) {}
    }

    // A record's size and its fields' offsets as the header's static
    // assertions state them.
    public sealed class RecordLayout
    {
        public readonly Type Record;
        public readonly string HeaderName;
        public readonly int Size;
        public readonly KeyValuePair<string, int>[] Offsets;  // field of the record, offset in bytes

        public RecordLayout(Type record, string headerName, int size, params object[] fieldsAndOffsets)
        {
            Record = record;
            HeaderName = headerName;
            Size = size;
            Offsets = new KeyValuePair<string, int>[fieldsAndOffsets.Length / 2];
            for (int i = 0; i < Offsets.Length; ++i)
                Offsets[i] = new KeyValuePair<string, int>((string)fieldsAndOffsets[2 * i], (int)fieldsAndOffsets[2 * i + 1]);
        }
    }

    public static class RecordLayouts
    {
        public static readonly RecordLayout[] Header = {
            new RecordLayout(typeof(TouchPoint), "TouchPoint", 24,
                             "X", 0, "Y", 4, "Device", 8, "ContactId", 12, "State", 16, "Tick", 20),
            new RecordLayout(typeof(GestureEvent), "GestureEvent", 24,
                             "X", 0, "Y", 4, "ContactId", 8, "Phase", 12, "Code", 16, "Speed", 20),
            new RecordLayout(typeof(DigitizerInfo), "QXDigitizerInfo", DigitizerInfo.Size1,
                             "Size", 0, "Device", 4, "VendorId", 8, "ProductId", 12, "Family", 16,
                             "MonitorNameBytes", 20, "Left", 52, "Top", 56, "Right", 60, "Bottom", 64,
                             "Orientation", 68, "PlacementSource", 72, "Calibrated", 76),
        };

        // Throws LayoutException for the first record whose marshalled size
        // or field offsets differ from the table's, or that has a field the
        // table lacks.
        public static void Check(RecordLayout[] layouts)
        {
            foreach (RecordLayout layout in layouts) {
                int size = Marshal.SizeOf(layout.Record);
                if (size != layout.Size)
                    throw new LayoutException(string.Format("{0} is {1} bytes, the header's {2}", layout.Record.Name,
                                                            size, layout.Size));
                int fields = layout.Record.GetFields(System.Reflection.BindingFlags.Instance |
                                                     System.Reflection.BindingFlags.Public |
                                                     System.Reflection.BindingFlags.NonPublic).Length;
                if (fields != layout.Offsets.Length)
                    throw new LayoutException(string.Format("{0} has {1} fields, the header's {2}", layout.Record.Name,
                                                            fields, layout.Offsets.Length));
                foreach (KeyValuePair<string, int> field in layout.Offsets) {
                    int offset = Marshal.OffsetOf(layout.Record, field.Key).ToInt32();
                    if (offset != field.Value)
                        throw new LayoutException(string.Format("{0}.{1} is at {2}, the header's at {3}",
                                                                layout.Record.Name, field.Key, offset, field.Value));
                }
            }
        }
    }
}
