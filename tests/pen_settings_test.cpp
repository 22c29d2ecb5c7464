// The search of the system's pen settings: which value names a device, and
// the monitor its data gives.
#include "devices/pen_settings.h"

#include "test_support.h"

#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;

// A vendor-0x0EEF touch screen's interface path as the raw-input list gives it.
const char devicePath[] = "\\\\?\\HID#VID_0EEF&PID_0001&Col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// A value to be stored under the pen settings key. The search looks for the device in the name;
// the data gives the monitor.
struct RegistryValue {
    std::wstring name;
    std::uint32_t type;
    // Not used for a REG_DWORD, for which setValues stores a fixed number.
    std::wstring data;
};

struct RegistryCase {
    const char* what;
    std::vector<RegistryValue> values;
    std::string deviceName;
    // Stands for two expectations: that the mapping is reported as named, and that exactly one
    // match message is written. Without a match there must be no message.
    bool match;
};

// The same key in the 32-bit view, where WOW64 sends a 32-bit process that
// does not ask for the 64-bit one.
const wchar_t digimon32[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\Wisp\\Pen\\Digimon";

class PenSettingsTest : public DesktopTest {
protected:
    // The key is created even when the list is empty, so that a key without values can be told
    // from a missing key. Values are stored in list order, which the tests of the first match rely
    // on.
    void setValues(const std::vector<RegistryValue>& values, const wchar_t* key = penSettingsKey) {
        desktop.createRegistryKey(os::hkeyLocalMachine, key);
        for (const auto& value : values) {
            // A REG_DWORD needs four bytes of data, here the number 1 in little-endian order; the
            // text in data would not fit the type.
            if (value.type == os::regDword) {
                desktop.setRegistryValue(os::hkeyLocalMachine, key, value.name, value.type, {1, 0, 0, 0});
            } else {
                desktop.setRegistryString(os::hkeyLocalMachine, key, value.name, value.data, value.type);
            }
        }
    }
    // Picks out the one message by its full text, so other debug output does not disturb the
    // count.
    std::vector<std::string> matchMessages() const {
        std::vector<std::string> lines;
        for (const auto& line : output()) {
            if (line == "mapDigitizerToDisplay found a digitizer match in registry !!!") {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

class RegistryMatchTest : public PenSettingsTest, public ::testing::WithParamInterface<RegistryCase> {};

// The result and the message are checked together, since the message is the only outside sign of a
// match.
TEST_P(RegistryMatchTest, MatchesValueNamesHoldingTheDevicePath) {
    const RegistryCase& c = GetParam();
    setValues(c.values);
    EXPECT_EQ(readPenMapping(TQXString<char>(c.deviceName)).named, c.match);
    EXPECT_EQ(matchMessages().size(), c.match ? 1u : 0u);
}

const std::wstring sameCase =
    L"\\\\?\\HID#VID_0EEF&PID_0001&Col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const std::wstring lowerCase =
    L"\\\\?\\hid#vid_0eef&pid_0001&col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";
// Begins with other text, lacks the leading backslashes and mixes its case. It can match only if
// the search starts at hid, accepts any position in the name and ignores case.
const std::wstring fromHidWithPrefix =
    L"20-hid#vid_0eef&pid_0001&COL02#7&1A2B3C4D&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const std::wstring display2 = L"\\\\.\\DISPLAY2";

// The device name is cut to the part from its first hid on, lower-cased, and looked for inside
// each value's name. A name without hid is kept whole, so the USB path is found after "x-". An
// empty device name needs a rule of its own: an empty text is contained in every name, yet it must
// match nothing. Values that are not REG_SZ are passed over even if their names fit, and the
// search then goes on, as the last case shows with a REG_DWORD before the match.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryMatchTest,
    ::testing::Values(
        RegistryCase{"same path", {{sameCase, os::regSz, display2}}, devicePath, true},
        RegistryCase{"other case", {{lowerCase, os::regSz, display2}}, devicePath, true},
        RegistryCase{"only the path from hid on, after other text",
                     {{fromHidWithPrefix, os::regSz, display2}},
                     devicePath,
                     true},
        RegistryCase{"text before hid in the device name plays no role",
                     {{fromHidWithPrefix, os::regSz, display2}},
                     "SOMETHING-ELSE\\HID#VID_0EEF&PID_0001&Col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-"
                     "001111000030}",
                     true},
        RegistryCase{"REG_DWORD is passed over", {{sameCase, os::regDword, L""}}, devicePath, false},
        RegistryCase{"REG_MULTI_SZ is passed over", {{sameCase, os::regMultiSz, display2}}, devicePath, false},
        RegistryCase{"REG_EXPAND_SZ is passed over", {{sameCase, os::regExpandSz, display2}}, devicePath, false},
        RegistryCase{"the path in a value's data only", {{L"20-display", os::regSz, sameCase}}, devicePath, false},
        RegistryCase{"another device",
                     {{sameCase, os::regSz, display2}},
                     "\\\\?\\HID#VID_0EEF&PID_0002&Col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                     false},
        RegistryCase{"a name without hid is searched whole",
                     {{L"x-\\\\?\\usb#vid_0eef&pid_0001", os::regSz, display2}},
                     "\\\\?\\USB#VID_0EEF&PID_0001",
                     true},
        RegistryCase{"a key without values", {}, devicePath, false},
        RegistryCase{"an unreadable device name matches nothing", {{sameCase, os::regSz, display2}}, "", false},
        RegistryCase{"a later value matches after others are passed over",
                     {{L"10-other", os::regSz, display2},
                      {sameCase, os::regDword, L""},
                      {fromHidWithPrefix, os::regSz, display2}},
                     devicePath,
                     true}),
    qxtest::nameFromWhat<RegistryCase>);

// The pen settings of 64-bit Windows live in the 64-bit view; the 32-bit
// view may hold stale or other values that must not place the digitizer.
struct ViewCase {
    const char* what;
    // An empty list here or in values32 means that the view's key is not created at all.
    std::vector<RegistryValue> values64;
    std::vector<RegistryValue> values32;
    bool match;
};

class RegistryViewTest : public PenSettingsTest, public ::testing::WithParamInterface<ViewCase> {};

// The 32-bit key sits under WOW6432Node, so both views can be filled separately on the simulated
// desktop and compared.
TEST_P(RegistryViewTest, OnlyThe64BitViewIsRead) {
    const ViewCase& c = GetParam();
    if (!c.values64.empty()) setValues(c.values64, penSettingsKey);
    if (!c.values32.empty()) setValues(c.values32, digimon32);
    EXPECT_EQ(readPenMapping(TQXString<char>(devicePath)).named, c.match);
    EXPECT_EQ(matchMessages().size(), c.match ? 1u : 0u);
    // No key handle may stay open, whether the search ended at a match, ran through or found no
    // key.
    EXPECT_EQ(desktop.openRegistryKeys(), 0u);
}

// The third case is the telling one: the 64-bit key exists but names another device, and the
// search must not then turn to the 32-bit view. Where both views match, the message still appears
// once.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryViewTest,
    ::testing::Values(
        ViewCase{"only in the 64-bit view", {{sameCase, os::regSz, display2}}, {}, true},
        ViewCase{"only in the 32-bit view", {}, {{sameCase, os::regSz, display2}}, false},
        ViewCase{"the 32-bit view names it, the 64-bit view another device",
                 {{L"20-\\\\?\\HID#VID_0EEF&PID_0009", os::regSz, display2}},
                 {{sameCase, os::regSz, display2}},
                 false},
        ViewCase{"both views name it", {{sameCase, os::regSz, display2}}, {{lowerCase, os::regSz, display2}}, true}),
    qxtest::nameFromWhat<ViewCase>);

// The name of the value that matched, for tools that say why a digitizer
// went where it did.
struct MatchedNameCase {
    const char* what;
    std::vector<RegistryValue> values;
    std::wstring matchedName;  // empty: none
};

class MatchedNameTest : public PenSettingsTest, public ::testing::WithParamInterface<MatchedNameCase> {};

// The name is compared exactly, case included: lower-casing serves the comparison only and must
// not reach the result.
TEST_P(MatchedNameTest, GivesTheNameOfTheValueThatMatched) {
    const MatchedNameCase& c = GetParam();
    setValues(c.values);
    EXPECT_EQ(std::wstring(readPenMapping(TQXString<char>(devicePath)).value), c.matchedName);
}

// The first case stores the lower-case name before the other, so that one is expected. In the
// second, a longer name is read before the match; nothing of it may trail behind the shorter name.
// Without a match the name is empty, even if the path stands in a value's data or in the name of a
// REG_DWORD.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchedNameTest,
    ::testing::Values(
        MatchedNameCase{"the first of two matches, in its stored case",
                        {{lowerCase, os::regSz, display2}, {sameCase, os::regSz, display2}},
                        L"\\\\?\\hid#vid_0eef&pid_0001&col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        MatchedNameCase{"a shorter match after a longer name keeps none of it",
                        {{L"10-a-value-name-much-longer-than-the-one-that-matches-after-it-"
                          L"................................................................",
                          os::regSz, display2},
                         {fromHidWithPrefix, os::regSz, display2}},
                        L"20-hid#vid_0eef&pid_0001&COL02#7&1A2B3C4D&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        MatchedNameCase{"no match gives no name", {{L"20-display", os::regSz, sameCase}}, L""},
        MatchedNameCase{"a matching name of another type is no match", {{sameCase, os::regDword, L""}}, L""}),
    qxtest::nameFromWhat<MatchedNameCase>);

// No value is stored, so the key does not exist. This is an ordinary state and writes no output at
// all.
TEST_F(PenSettingsTest, MissingKeyIsNoMatch) {
    EXPECT_FALSE(readPenMapping(TQXString<char>(devicePath)).named);
    EXPECT_EQ(output(), std::vector<std::string>{});
}

TEST_F(PenSettingsTest, KeyThatCannotBeOpenedIsNoMatch) {
    // This value would match if it were read, so the negative result below can come only from the
    // failure.
    setValues({{sameCase, os::regSz, display2}});
    desktop.arm(sim::Fault::regOpenKey);
    EXPECT_FALSE(readPenMapping(TQXString<char>(devicePath)).named);
}

// The number of values comes from the query of the key. When that fails the number counts as zero,
// and no value is asked for, not even one that would match.
TEST_F(PenSettingsTest, FailedKeyQueryCountsAsNoValues) {
    setValues({{sameCase, os::regSz, display2}});
    desktop.arm(sim::Fault::regQueryInfoKey);
    EXPECT_FALSE(readPenMapping(TQXString<char>(devicePath)).named);
    EXPECT_EQ(desktop.regEnumValueCalls(), 0u);
}

// All three values are in the key and two of them match, but one enumeration call is enough: the
// search stops at the first.
TEST_F(PenSettingsTest, FirstMatchEndsTheSearchAndIsReportedOnce) {
    setValues({{sameCase, os::regSz, display2}, {lowerCase, os::regSz, display2}, {L"later", os::regSz, display2}});
    EXPECT_TRUE(readPenMapping(TQXString<char>(devicePath)).named);
    EXPECT_EQ(desktop.regEnumValueCalls(), 1u);
    EXPECT_EQ(matchMessages().size(), 1u);
}

TEST_F(PenSettingsTest, ValueThatCannotBeReadIsPassedOver) {
    // The first value's name grew after the key was queried.
    setValues({{L"10-other", os::regSz, display2}, {sameCase, os::regSz, display2}});
    // The failure hits one call only. The first value is lost to it, and the second is read
    // normally and matches, which makes two calls.
    desktop.arm(sim::Fault::regEnumValue);
    EXPECT_TRUE(readPenMapping(TQXString<char>(devicePath)).named);
    EXPECT_EQ(desktop.regEnumValueCalls(), 2u);
}

// Needs no desktop, as the function only transforms text. The cut is made at the first hid, so a
// later one stays in the result; without any hid the whole text is lower-cased, and an empty name
// stays empty.
TEST(RegistryNeedleTest, LowerCasedFromFirstHid) {
    EXPECT_EQ(registryNeedle(TQXString<char>("\\\\?\\HID#VID_0EEF&Pid_0001#HID")), L"hid#vid_0eef&pid_0001#hid");
    EXPECT_EQ(registryNeedle(TQXString<char>("ACPI#PNP0C50")), L"acpi#pnp0c50");
    EXPECT_EQ(registryNeedle(TQXString<char>("")), L"");
}

}  // namespace
