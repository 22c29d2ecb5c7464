// What a recording holds: the desktop of its first line and the reports,
// arrivals and removals of the lines after it (docs/recording-format.md).
#pragma once

#include "platform/os.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace recording {

constexpr int recordingVersion = 1;

struct RecordedMonitor {
    std::wstring device;  // "\\.\DISPLAY1"
    os::Rect rect{0, 0, 0, 0};
    bool primary = false;
    std::uint32_t orientation = 0;   // DMDO_DEFAULT ... DMDO_270
    bool reportsOrientation = true;  // whether the mode's fields carry DM_DISPLAYORIENTATION
};

struct RecordedDigitizer {
    std::string id;  // the name reports refer to it by, unique in the recording
    std::uint32_t type = os::rimTypeHid;
    std::uint16_t usagePage = 0x0D;
    std::uint16_t usage = 0x04;
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::uint32_t version = 0;
    std::string path;  // device interface path, as the raw-input device list gives it
};

// A value under HKLM\SOFTWARE\Microsoft\Wisp\Pen\Digimon.
struct RecordedRegistryValue {
    std::wstring name;
    std::uint32_t type = os::regSz;
    std::wstring text;                // REG_SZ and REG_EXPAND_SZ
    std::vector<std::uint8_t> bytes;  // any other type, as stored
};

// "REG_SZ", "REG_DWORD", ... as the format names registry types; null for a
// type it knows by number only.
const char* registryTypeName(std::uint32_t type);

// The size of a value's data as the registry stores it: text in UTF-16 with
// its terminator, any other type as its bytes.
std::size_t registryDataSize(const RecordedRegistryValue& value);

// A key of the library's configuration with its values, recorded as the
// registry holds it, without reading what it means:
// HKEY_CURRENT_USER\Software\qxtouch\<path>, or the same under
// HKEY_LOCAL_MACHINE in the view a 32-bit program sees (there
// SOFTWARE\WOW6432Node\qxtouch on 64-bit Windows).
struct RecordedRegistryKey {
    os::RegistryKey root = os::hkeyCurrentUser;  // hkeyCurrentUser or hkeyLocalMachine
    std::wstring path;                           // below Software\qxtouch; empty: that key itself
    std::vector<RecordedRegistryValue> values;   // in the registry's order
};

// The key the configuration lives under, in either root.
inline constexpr const wchar_t* configurationKey = L"Software\\qxtouch";

// How much configuration a recording holds, so that the desktop line stays
// far below the longest line a reader takes. The capture records no more
// (the rest is left out, and it says so); the reader refuses more.
constexpr std::size_t maxConfigurationKeys = 256;  // both roots together
constexpr std::size_t maxConfigurationValuesPerKey = 64;
constexpr std::size_t maxConfigurationValues = 1024;       // in all
constexpr std::size_t maxConfigurationData = 4096;         // bytes of one value, as stored
constexpr std::size_t maxConfigurationBytes = 128 * 1024;  // paths, names and data, as stored
constexpr std::size_t maxRegistryKeyName = 255;            // characters of one key's name

// What a key and its values take of maxConfigurationBytes: its path and
// the names in UTF-16, and the data as stored.
std::size_t configurationBytes(const RecordedRegistryKey& key);

struct RecordedWindow {
    std::string name;             // unique in the recording
    os::Rect rect{0, 0, 0, 0};    // window rectangle: screen coordinates, or the parent's client for a child
    os::Rect client{0, 0, 0, 0};  // client rectangle relative to the window's top-left; empty: the whole window
    std::uint32_t style = 0;      // WS_CHILD for a child window; WS_VISIBLE is set from `visible`
    std::string parent;           // empty: a top-level window
    bool visible = true;
    bool touches = false;   // registered for touches
    bool gestures = false;  // registered for gestures
};

struct RecordedDesktop {
    int version = recordingVersion;
    std::vector<RecordedMonitor> monitors;
    std::vector<RecordedDigitizer> digitizers;
    std::vector<RecordedRegistryValue> penMapping;
    std::vector<RecordedRegistryKey> configuration;  // may be empty: no configuration
    std::vector<RecordedWindow> windows;             // may be empty: replay then makes one per monitor
};

// What a line after the first holds: a report, or a digitizer that was
// plugged in or unplugged at that tick.
enum class RecordedKind { report, arrival, removal };

struct RecordedReport {
    RecordedReport() = default;
    // A report line.
    RecordedReport(std::uint32_t at, std::string from, std::vector<std::uint8_t> report)
        : tick(at), digitizer(std::move(from)), bytes(std::move(report)) {}

    std::uint32_t tick = 0;
    std::string digitizer;            // a RecordedDigitizer::id
    std::vector<std::uint8_t> bytes;  // a report's; empty for an arrival or a removal
    RecordedKind kind = RecordedKind::report;
    // An arrival of a digitizer that no earlier line describes carries its
    // description (its id is `digitizer`); an arrival of one described
    // before (plugged in again) carries none.
    std::optional<RecordedDigitizer> arrived;
};

// The digitizers a recording has described so far, by id, and whether each
// is plugged in at the line in hand.
using DigitizerPresence = std::map<std::string, bool>;

}  // namespace recording
