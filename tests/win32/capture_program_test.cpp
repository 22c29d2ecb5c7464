// qxtouch-capture.exe on the real backend, under Wine: there are no touch
// screens to find, but the monitors are real, and a timed capture must end
// by itself with a recording that the reader takes.
#include "recording/recording.h"
#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring besideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, length);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

std::wstring scratchPath(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir, length) + L"qxtouch-capture-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

using qxtest::linesOf;
using qxtest::narrow;

std::string readAll(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProgramRun {
    DWORD exitCode = 0xFFFFFFFFu;
    std::string out;
    std::string err;
};

// Runs qxtouch-capture.exe with `arguments`, its output into scratch files.
ProgramRun runCapture(const std::wstring& arguments, const wchar_t* currentDirectory = nullptr,
                      DWORD timeoutMs = 60000) {
    const std::wstring outPath = scratchPath(L"stdout.txt");
    const std::wstring errPath = scratchPath(L"stderr.txt");
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring command = L"\"" + besideThisProgram(L"qxtouch-capture.exe") + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    ProgramRun run;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, currentDirectory, &startup,
                       &process)) {
        if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    run.out = readAll(outPath);
    run.err = readAll(errPath);
    DeleteFileW(outPath.c_str());
    DeleteFileW(errPath.c_str());
    return run;
}

// The primary monitor as the process sees it, "\\.\DISPLAY1(0,0,1280,1024)".
std::string primaryMonitorText() {
    const qxtest::MonitorSeen primary = qxtest::primaryMonitor();
    return primary.device + qxtest::rectText(primary.rect);
}

TEST(CaptureProgram, ListFindsNoDigitizersAndTheMonitor) {
    const ProgramRun run = runCapture(L"--list");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const std::string monitor = primaryMonitorText();
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{
                  "Found 0 digitizers.",
                  "1 monitor:",
                  "   " + monitor + ", orientation 0, primary",
                  "Pen mapping, HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon: 0 values",
                  "Configuration, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers: 0 entries",
              }));
}

TEST(CaptureProgram, TimedCaptureEndsByItselfWithARecordingOfTheMonitors) {
    const std::wstring recording = scratchPath(L"two-seconds.jsonl");
    DeleteFileW(recording.c_str());
    const DWORD start = GetTickCount();
    const ProgramRun run = runCapture(L"--seconds 2 -o \"" + recording + L"\"");
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_GE(took, 2000u);
    EXPECT_EQ(linesOf(run.err),
              (std::vector<std::string>{
                  "qxtouch-capture: recording 0 digitizers to " + narrow(recording) + " for 2 s; Ctrl+C stops",
                  "qxtouch-capture: 0 reports written to " + narrow(recording),
              }));

    std::ifstream in(recording.c_str(), std::ios::binary);
    ASSERT_TRUE(in.good());
    recording::CQXRecordingReader reader(in);
    const std::string monitor = primaryMonitorText();
    ASSERT_EQ(reader.desktop().monitors.size(), 1u);
    const recording::RecordedMonitor& recorded = reader.desktop().monitors[0];
    EXPECT_EQ(narrow(recorded.device) + qxtest::rectText(recorded.rect), monitor);
    EXPECT_TRUE(recorded.primary);
    EXPECT_TRUE(reader.desktop().digitizers.empty());
    EXPECT_TRUE(reader.desktop().penMapping.empty());
    EXPECT_FALSE(reader.next().has_value());
    in.close();

    // A second run does not overwrite it.
    const ProgramRun again = runCapture(L"--seconds 2 \"" + recording + L"\"");
    EXPECT_EQ(again.exitCode, 1u);
    EXPECT_EQ(linesOf(again.err),
              (std::vector<std::string>{"qxtouch-capture: " + narrow(recording) + " exists; --force overwrites it"}));
    DeleteFileW(recording.c_str());
}

// A scratch entry of the library's configuration in the real registry, under
// HKEY_CURRENT_USER\Software\qxtouch\Digitizers, removed again at the end
// with the keys above it that it made (those are left when something else
// has put a key in them meanwhile).
class CQXScratchConfiguration {
public:
    explicit CQXScratchConfiguration(const std::wstring& entry) {
        made_[0] = create(L"Software\\qxtouch");
        made_[1] = create(L"Software\\qxtouch\\Digitizers");
        path_ = L"Software\\qxtouch\\Digitizers\\" + entry;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key_, &disposition) !=
            ERROR_SUCCESS) {
            key_ = nullptr;
        }
    }
    ~CQXScratchConfiguration() {
        if (key_ != nullptr) RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        // RegDeleteKeyW takes only a key without subkeys.
        if (made_[1]) RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\qxtouch\\Digitizers");
        if (made_[0]) RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\qxtouch");
    }
    CQXScratchConfiguration(const CQXScratchConfiguration&) = delete;
    CQXScratchConfiguration& operator=(const CQXScratchConfiguration&) = delete;

    HKEY key() const { return key_; }

private:
    static bool create(const wchar_t* path) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) !=
            ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return disposition == REG_CREATED_NEW_KEY;
    }

    bool made_[2] = {false, false};
    std::wstring path_;
    HKEY key_ = nullptr;
};

// The configuration the capture reads through the real registry: an entry
// written for the test is in the recording with its values as the registry
// holds them.
TEST(CaptureProgram, RecordsTheConfigurationOfTheRealRegistry) {
    const std::wstring entry = L"qxtouch-capture-test-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring recording = scratchPath(L"configuration.jsonl");
    DeleteFileW(recording.c_str());
    {
        CQXScratchConfiguration scratch(entry);
        ASSERT_NE(scratch.key(), nullptr);
        const wchar_t match[] = L"VID_0EEF&PID_7200";
        ASSERT_EQ(
            RegSetValueExW(scratch.key(), L"Match", 0, REG_SZ, reinterpret_cast<const BYTE*>(match), sizeof(match)),
            ERROR_SUCCESS);
        const DWORD orientation = 3;
        ASSERT_EQ(RegSetValueExW(scratch.key(), L"Orientation", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&orientation), sizeof(orientation)),
                  ERROR_SUCCESS);
        const ProgramRun run = runCapture(L"--seconds 1 -o \"" + recording + L"\"");
        EXPECT_EQ(run.exitCode, 0u) << run.err;
    }
    std::ifstream in(recording.c_str(), std::ios::binary);
    ASSERT_TRUE(in.good());
    recording::CQXRecordingReader reader(in);
    const recording::RecordedRegistryKey* found = nullptr;
    for (const recording::RecordedRegistryKey& k : reader.desktop().configuration) {
        if (k.root == os::hkeyCurrentUser && k.path == L"Digitizers\\" + entry) found = &k;
    }
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->values.size(), 2u);
    EXPECT_EQ(found->values[0].name, L"Match");
    EXPECT_EQ(found->values[0].type, static_cast<std::uint32_t>(REG_SZ));
    EXPECT_EQ(found->values[0].text, L"VID_0EEF&PID_7200");
    EXPECT_EQ(found->values[1].name, L"Orientation");
    EXPECT_EQ(found->values[1].type, static_cast<std::uint32_t>(REG_DWORD));
    EXPECT_EQ(found->values[1].bytes, (std::vector<std::uint8_t>{3, 0, 0, 0}));
    in.close();
    DeleteFileW(recording.c_str());
    // Nothing of the entry is left.
    HKEY gone = nullptr;
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\qxtouch\\Digitizers\\" + entry).c_str(), 0, KEY_READ, &gone),
        ERROR_FILE_NOT_FOUND);
}

// Windows names are UTF-16: a character beyond U+FFFF is two units, which the
// recording writes as one UTF-8 character and reads back as the same two.
TEST(RecordingOnWindows, KeepsCharactersBeyondTheBasicPlane) {
    recording::RecordedDesktop desktop;
    recording::RecordedMonitor monitor;
    monitor.device = L"\\\\.\\DISPLAY\U0001F5A5";
    ASSERT_EQ(monitor.device.size(), 13u);
    monitor.rect = {0, 0, 1920, 1080};
    desktop.monitors.push_back(monitor);
    std::stringstream file;
    recording::CQXRecordingWriter writer(file, desktop);
    const std::string text = file.str();
    EXPECT_EQ(text.substr(0, text.find(",\"rect\"")),
              "{\"format\":\"qxtouch-recording\",\"version\":1,\"monitors\":[{\"device\":\"\\\\\\\\."
              "\\\\DISPLAY\xF0\x9F\x96\xA5\"");
    recording::CQXRecordingReader reader(file);
    ASSERT_EQ(reader.desktop().monitors.size(), 1u);
    EXPECT_EQ(reader.desktop().monitors[0].device, monitor.device);
}

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// "/work/captures/x.jsonl": a path from the root of the current drive, which
// under Wine is also the Unix path (this program's drive is the Unix root).
// It is the file to write, not an option.
TEST(CaptureProgram, AFileNameThatStartsWithASlashIsAFileName) {
    const std::wstring recording =
        besideThisProgram((L"qxtouch-capture-" + std::to_wstring(GetCurrentProcessId()) + L"-rooted.jsonl").c_str());
    DeleteFileW(recording.c_str());
    ASSERT_EQ(recording.substr(1, 2), L":\\");
    std::wstring rooted = recording.substr(2);
    for (wchar_t& c : rooted) c = c == L'\\' ? L'/' : c;
    const std::wstring drive = recording.substr(0, 3);
    const ProgramRun run = runCapture(L"--seconds 1 " + rooted, drive.c_str());
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(linesOf(run.err).back(), "qxtouch-capture: 0 reports written to " + narrow(rooted));
    EXPECT_TRUE(fileExists(recording));
    const ProgramRun withOption = runCapture(L"--force --seconds 1 -o " + rooted, drive.c_str());
    EXPECT_EQ(withOption.exitCode, 0u) << withOption.err;
    DeleteFileW(recording.c_str());
}

// A name beyond the ANSI code page reaches the program whole: a full-width
// "file" (U+FF46 U+FF49 U+FF4C U+FF45) makes that file, and never replaces
// the "file" that a best-fit narrowing would make of it.
TEST(CaptureProgram, ANameBeyondTheCodePageIsTheFileItSpells) {
    const std::wstring lookAlike = scratchPath(L"file.jsonl");
    const std::wstring wide = scratchPath(L"\xFF46\xFF49\xFF4C\xFF45.jsonl");
    DeleteFileW(wide.c_str());
    {
        std::ofstream other(lookAlike.c_str(), std::ios::binary);
        other << "keep me\n";
    }
    const ProgramRun run = runCapture(L"--force --seconds 1 \"" + wide + L"\"");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(readAll(lookAlike), "keep me\n");
    ASSERT_TRUE(fileExists(wide));
    const std::string recorded = readAll(wide);
    EXPECT_EQ(recorded.substr(0, 29), "{\"format\":\"qxtouch-recording\"");
    DeleteFileW(wide.c_str());
    DeleteFileW(lookAlike.c_str());
}

TEST(CaptureProgram, BadUsageExitsWithTwo) {
    const ProgramRun run = runCapture(L"--seconds 0 out.jsonl");
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(linesOf(run.err).front(), "qxtouch-capture: --seconds: Value 0 not in range 1 to 604800");
}

}  // namespace
