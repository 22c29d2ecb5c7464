#include "recording/object_fields.h"

namespace recording::detail {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Bytes bytesFromHex(const std::string& hex, std::size_t line, const std::string& field) {
    if (hex.size() % 2 != 0) fail(line, field, "odd number of hex digits");
    Bytes bytes(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            fail(line, field, "not a hex digit at offset " + std::to_string(high < 0 ? i : i + 1));
        }
        bytes[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

}  // namespace recording::detail
