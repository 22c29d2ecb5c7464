// What a recording must satisfy, shared by the reader and the writer so that
// the writer never writes what the reader would refuse. Internal to the
// recording code.
#pragma once

#include "recording/records.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace recording::detail {

constexpr const char* formatName = "qxtouch-recording";

// Throws CQXRecordingError.
[[noreturn]] void fail(std::size_t line, const std::string& field, const std::string& message);

// `text` as a JSON string, quotes included; text that is not UTF-8 gets
// replacement characters.
std::string jsonString(const std::string& text);

// "monitors[2]".
std::string indexed(const char* list, std::size_t i);

// REG_SZ and REG_EXPAND_SZ: data the format writes as text, not as hex.
bool holdsText(std::uint32_t type);
// The type the format names `name` ("REG_SZ" ...); false for a name it does
// not know.
bool registryTypeNamed(const std::string& name, std::uint32_t& type);
// "HKEY_CURRENT_USER" and "HKEY_LOCAL_MACHINE", the roots a configuration
// is recorded from; null for any other key.
const char* registryRootName(os::RegistryKey root);
bool registryRootNamed(const std::string& name, os::RegistryKey& root);

void checkDesktop(const RecordedDesktop& desktop, std::size_t line);
DigitizerPresence presenceOf(const RecordedDesktop& desktop);
// Checks a line after the first against the digitizers described so far and
// keeps their presence up to date. A report of a digitizer that is unplugged
// is taken: the system can hand out input that was queued before the
// removal after it.
void followLine(DigitizerPresence& digitizers, const RecordedReport& line, std::size_t number);

}  // namespace recording::detail
