// The format's text encoding and the desktop's wide strings.
#pragma once

#include <string>

namespace recording {

// The format's text is UTF-8; the desktop's names are wide (UTF-16 on
// Windows, code points on the host). A sequence that is not UTF-8 becomes
// U+FFFD.
std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& wide);

}  // namespace recording
