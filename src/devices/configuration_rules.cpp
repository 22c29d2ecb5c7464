/*
 * Works out which configuration entries apply to a digitizer and what they set, from values
 * already read, and turns refused values into readable text. The device name becomes a lower-case
 * path, each root's entries compete for it by their Match text, and the winner's fields are
 * checked and taken into one settings object. The current user's winner goes first, so its
 * orientation and calibration stand, while monitors from both roots are collected in that order. A
 * value that fails a check is recorded with its reason, and the rest goes on without it.
 */
#include "devices/configuration_rules.h"

#include "platform/os.h"
#include "support/qx_string.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

// Below this the matrix maps the panel onto a line, or nearly so.
constexpr double smallestDeterminant = 1e-9;

// REG_SZ data as text up to its first terminator (which need not be stored).
std::wstring textOf(const StoredValue& value) { return registryText(value.data.data(), value.data.size()); }

// Null for a type not listed here; shownValue then prints the type's number instead.
const wchar_t* typeName(std::uint32_t type) {
    switch (type) {
        case os::regNone: return L"REG_NONE";
        case os::regSz: return L"REG_SZ";
        case os::regExpandSz: return L"REG_EXPAND_SZ";
        case os::regBinary: return L"REG_BINARY";
        case os::regDword: return L"REG_DWORD";
        case os::regMultiSz: return L"REG_MULTI_SZ";
        default: return nullptr;
    }
}

// Whether a value was not read, and why it cannot be used then.
bool unread(const StoredValue& value, IgnoredBecause& why) {
    if (value.unreadBytes == 0) {
        return false;
    }
    // The size tells the two causes apart: 5000 unread bytes are over the limit of 4096, while 300
    // would have fitted, so the value must have changed between the two reads.
    why = value.unreadBytes > configurationValueBytes ? IgnoredBecause::tooLong : IgnoredBecause::changedWhileRead;
    return true;
}

void passOver(std::vector<IgnoredValue>& ignored, const std::wstring& key, const wchar_t* valueName,
              const StoredValue& value, IgnoredBecause why) {
    // The value is turned into text now, so the record holds no reference to the entry.
    ignored.push_back(IgnoredValue{key, valueName, shownValue(value), why});
}

// Six numbers separated by spaces or tabs, each read whole as the C locale
// reads it, whatever the application's locale (one may use a decimal
// comma); from_chars knows no locale.
bool parseCalibration(const std::wstring& text, double (&numbers)[6]) {
    std::string narrow;
    for (wchar_t c : text) {
        // No number holds anything outside ASCII.
        if (c > 0x7F) {
            return false;
        }
        narrow += static_cast<char>(c);
    }
    std::size_t count = 0;
    const char* at = narrow.data();
    const char* const end = at + narrow.size();
    for (;;) {
        while (at != end && (*at == ' ' || *at == '\t')) {
            ++at;
        }
        if (at == end) {
            break;
        }
        // Tested before the write below, so a seventh number is refused rather than stored past
        // the array's end.
        if (count == 6) {
            return false;
        }
        double value = 0.0;
        const std::from_chars_result read = std::from_chars(at, end, value);
        // The number must end at a blank or at the end of the text: "1,5" stops at the comma and
        // is refused. from_chars also accepts "inf" and "nan", which the last test turns away.
        if (read.ec != std::errc() || (read.ptr != end && *read.ptr != ' ' && *read.ptr != '\t') ||
            !std::isfinite(value)) {
            return false;
        }
        // Stored as parsing goes on, so after a failure the array may be partly filled; callers
        // may use it only when the result is true.
        numbers[count++] = value;
        at = read.ptr;
    }
    return count == 6;
}

// Among one root's entries whose Match is in the path, the longest; the
// first of equal length.
const ConfigurationEntry* winnerOf(const std::vector<ConfigurationEntry>& entries, const std::wstring& path,
                                   std::vector<IgnoredValue>& ignored) {
    const ConfigurationEntry* winner = nullptr;
    std::size_t longest = 0;
    for (const ConfigurationEntry& entry : entries) {
        // An entry without a Match is skipped without a record, unlike one whose Match is
        // unusable.
        if (!entry.match.present) {
            continue;
        }
        IgnoredBecause why{};
        if (unread(entry.match, why)) {
            passOver(ignored, entry.key, L"Match", entry.match, why);
            continue;
        }
        if (entry.match.type != os::regSz) {
            passOver(ignored, entry.key, L"Match", entry.match, IgnoredBecause::notText);
            continue;
        }
        const std::wstring match = textOf(entry.match);
        if (match.empty()) {
            // An empty text is in every path: it would take every digitizer.
            passOver(ignored, entry.key, L"Match", entry.match, IgnoredBecause::empty);
            continue;
        }
        // The strict comparison keeps the earlier of two equals: of applying matches 8, 12 and 12
        // characters long, the second entry wins.
        if (match.size() > longest && matchApplies(match, path)) {
            winner = &entry;
            longest = match.size();
        }
    }
    return winner;
}

// Called once per root's winner on the same settings. Each field is judged by itself, and a
// refused orientation or calibration leaves its flag unset, so the next root's entry can still
// supply it.
void takeFields(const ConfigurationEntry& entry, DigitizerSettings& settings) {
    std::vector<IgnoredValue>& ignored = settings.ignored;
    IgnoredBecause why{};
    if (entry.monitor.present) {
        if (unread(entry.monitor, why)) {
            passOver(ignored, entry.key, L"Monitor", entry.monitor, why);
        } else if (entry.monitor.type != os::regSz) {
            passOver(ignored, entry.key, L"Monitor", entry.monitor, IgnoredBecause::notText);
        } else {
            std::wstring name = textOf(entry.monitor);
            if (name.empty()) {
                passOver(ignored, entry.key, L"Monitor", entry.monitor, IgnoredBecause::empty);
            } else {
                // Added, not replaced: a later root's monitor stays behind this one as a further
                // candidate.
                settings.monitors.push_back(ConfiguredMonitor{std::move(name), entry.key});
            }
        }
    }
    // Once an orientation is taken, a later entry's value is not looked at, so even a bad one
    // there goes unrecorded.
    if (entry.orientation.present && !settings.orientationGiven) {
        std::uint32_t number = 0;
        if (unread(entry.orientation, why)) {
            passOver(ignored, entry.key, L"Orientation", entry.orientation, why);
        } else if (entry.orientation.type != os::regDword || entry.orientation.data.size() != 4) {
            passOver(ignored, entry.key, L"Orientation", entry.orientation, IgnoredBecause::notNumber);
        } else if (std::memcpy(&number, entry.orientation.data.data(), 4), number > 3) {
            // The comma operator copies the four bytes first, then tests them; the size check in
            // the branch before makes the copy valid. The number is unsigned, so 0xFFFFFFFF is
            // refused too.
            passOver(ignored, entry.key, L"Orientation", entry.orientation, IgnoredBecause::notOrientation);
        } else {
            settings.orientationGiven = true;
            settings.orientation = static_cast<std::int32_t>(number);
            settings.orientationKey = entry.key;
        }
    }
    if (entry.calibration.present && !settings.calibrated) {
        double numbers[6] = {};
        if (unread(entry.calibration, why)) {
            passOver(ignored, entry.key, L"Calibration", entry.calibration, why);
        } else if (entry.calibration.type != os::regSz) {
            passOver(ignored, entry.key, L"Calibration", entry.calibration, IgnoredBecause::notText);
        } else if (!parseCalibration(textOf(entry.calibration), numbers)) {
            // Numbers 0, 1, 3 and 4 form the determinant: "1 0 0 0 1 0" gives 1 and passes, "1 2 0
            // 2 4 0" gives 1*4 - 2*2 = 0 and is refused. The negated >= also refuses a NaN, which
            // finite but huge factors can produce by overflow.
            passOver(ignored, entry.key, L"Calibration", entry.calibration, IgnoredBecause::notSixNumbers);
        } else if (!(std::fabs(numbers[0] * numbers[4] - numbers[1] * numbers[3]) >= smallestDeterminant)) {
            passOver(ignored, entry.key, L"Calibration", entry.calibration, IgnoredBecause::notInvertible);
        } else {
            settings.calibrated = true;
            std::memcpy(settings.calibration, numbers, sizeof(numbers));
            settings.calibrationKey = entry.key;
        }
    }
}

}  // namespace

std::wstring matchedPath(const std::string& deviceName) {
    TQXString<wchar_t> path = toWide(TQXString<char>(deviceName));
    return makeLower(path);
}

// Only the match is lowered here; the path must already be lower case, as matchedPath returns it.
bool matchApplies(const std::wstring& match, const std::wstring& path) {
    if (match.empty()) {
        return false;
    }
    TQXString<wchar_t> lowered(match);
    return path.find(makeLower(lowered)) != std::wstring::npos;
}

DigitizerSettings settingsFor(const Configuration& configuration, const std::string& deviceName) {
    DigitizerSettings settings;
    if (configuration.currentUser.empty() && configuration.localMachine.empty()) {
        return settings;
    }
    const std::wstring path = matchedPath(deviceName);
    // This order is what gives the current user precedence over the machine.
    for (const auto* root : {&configuration.currentUser, &configuration.localMachine}) {
        if (const ConfigurationEntry* winner = winnerOf(*root, path, settings.ignored)) {
            settings.matchedEntries.push_back(winner->key);
            takeFields(*winner, settings);
        }
    }
    return settings;
}

IgnoredValue missingMonitor(const ConfiguredMonitor& monitor) {
    return IgnoredValue{monitor.key, L"Monitor", L"\"" + monitor.name + L"\"", IgnoredBecause::noMonitorOfThatName};
}

std::wstring shownValue(const StoredValue& value) {
    const wchar_t* name = typeName(value.type);
    const std::wstring type = name != nullptr ? std::wstring(name) : L"type " + std::to_wstring(value.type);
    // Comes first because an unread value has no data to show, only its type and size.
    if (value.unreadBytes != 0) {
        return type + L" of " + std::to_wstring(value.unreadBytes) + L" bytes";
    }
    if (value.type == os::regSz || value.type == os::regExpandSz) {
        const std::wstring text = L"\"" + textOf(value) + L"\"";
        return value.type == os::regSz ? text : std::wstring(L"REG_EXPAND_SZ ") + text;
    }
    // A REG_DWORD of another size falls through to the last line, as in "REG_DWORD of 2 bytes".
    if (value.type == os::regDword && value.data.size() == 4) {
        std::uint32_t number = 0;
        std::memcpy(&number, value.data.data(), 4);
        return L"REG_DWORD " + std::to_wstring(number);
    }
    return type + L" of " + std::to_wstring(value.data.size()) + L" bytes";
}

const wchar_t* ignoredWords(IgnoredBecause why) {
    switch (why) {
        // The limit is spelled out here, so it must change together with configurationValueBytes.
        case IgnoredBecause::tooLong: return L"longer than 4,096 bytes";
        case IgnoredBecause::changedWhileRead: return L"changed while it was read";
        case IgnoredBecause::notText: return L"not REG_SZ";
        case IgnoredBecause::empty: return L"empty";
        case IgnoredBecause::notNumber: return L"not REG_DWORD";
        case IgnoredBecause::notOrientation: return L"not 0 to 3";
        case IgnoredBecause::notSixNumbers: return L"not six numbers";
        case IgnoredBecause::notInvertible: return L"not invertible";
        case IgnoredBecause::noMonitorOfThatName: return L"no monitor of that name";
    }
    return L"";
}

std::wstring ignoredValueText(const IgnoredValue& value) {
    return value.key + L"\\" + value.name + L" = " + value.shown + L" (" + ignoredWords(value.why) + L")";
}

std::wstring ignoredValueLine(const IgnoredValue& value) {
    return L"QXTOUCH: configuration value ignored: " + ignoredValueText(value) + L"\n";
}

namespace {

// A number for a person to read, by hand and in no locale (to_chars would
// bring its tables into the DLL): nine decimals at most, trailing zeros
// dropped; beyond 10^9 in powers of ten.
std::string readableNumber(double value) {
    std::string text = value < 0 ? "-" : "";
    double magnitude = std::fabs(value);
    int exponent = 0;
    // Needs a finite value, since an infinity never shrinks. Staying below 10^9 keeps the scaled
    // number below in 64 bits. 2.5e12 is divided four times and comes out as "250000000e4".
    while (magnitude >= 1e9) {
        magnitude /= 10.0;
        ++exponent;
    }
    const auto scaled = static_cast<std::uint64_t>(std::llround(magnitude * 1e9));
    text += std::to_string(scaled / 1000000000u);
    std::string fraction = std::to_string(scaled % 1000000000u);
    // Restores the zeros that to_string loses: 0.05 scales to 50000000, eight digits, padded to
    // "050000000" and trimmed to "05". The remainder is below 10^9, so the pad length cannot go
    // negative.
    fraction.insert(0, 9 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        text += "." + fraction;
    }
    if (exponent != 0) {
        text += "e" + std::to_string(exponent);
    }
    // A tiny negative such as -1e-12 rounds to zero but has kept its sign.
    return text == "-0" ? "0" : text;
}

}  // namespace

std::string calibrationText(const double (&calibration)[6]) {
    std::string text;
    for (std::size_t i = 0; i < 6; ++i) {
        text += (i == 0 ? "" : " ") + readableNumber(calibration[i]);
    }
    return text;
}
