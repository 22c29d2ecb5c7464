// The library's configuration entry of one panel, as the calibration tool
// writes and removes it: Software\qxtouch\Digitizers\<entry> in the 32-bit
// view, under the current user or the machine.
#pragma once

#include "platform/os.h"

#include <array>
#include <cstdint>
#include <string>

namespace calibrate {

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER", as the library names the
// root of an entry's key.
std::wstring rootName(bool machine);
// The entry's key name: its Match with every '\' made '#', so that a path
// is one key and not a row of them.
std::wstring entryName(const std::wstring& match);
// "Software\qxtouch\Digitizers\<entry>".
std::wstring entryPath(const std::wstring& match);
// "a b c d e f", each with the digits that read back to the same double in
// float precision and more (%.9g), '.' as the decimal point.
std::string matrixText(const std::array<double, 6>& matrix);

// Whole: the calibration holds only with the monitor and the orientation
// it was fitted on, so the entry gives both rather than leave them to
// whatever else is configured.
struct CalibrationEntry {
    std::wstring match;
    std::wstring monitorName;  // Monitor
    std::uint32_t orientation = 0;
    std::array<double, 6> matrix{1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
};

// Win32 error codes: errorSuccess, errorAccessDenied where the machine's
// part of the registry is not writable without elevation, ...
std::int32_t writeEntry(bool machine, const CalibrationEntry& entry);
// The entry whose key is `name`; errorFileNotFound when there is none.
std::int32_t removeEntry(bool machine, const std::wstring& name);

}  // namespace calibrate
