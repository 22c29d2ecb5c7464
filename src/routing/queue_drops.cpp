#include "routing/queue_drops.h"

namespace {

constexpr std::uint32_t secondMs = 1000;

// "QXTOUCH - records dropped: queue of window 0x00010010 full (12)\n", built
// in a fixed buffer: the line may be due while memory is short.
void writeLine(os::WindowHandle window, std::uint32_t count) noexcept {
    static const char prefix[] = "QXTOUCH - records dropped: queue of window 0x";
    char text[sizeof(prefix) + 8 + 8 + 16] = {};
    std::size_t length = 0;
    for (const char* c = prefix; *c != '\0'; ++c) text[length++] = *c;
    const std::uint32_t handle = os::handleValue(window);
    for (int shift = 28; shift >= 0; shift -= 4) text[length++] = "0123456789ABCDEF"[(handle >> shift) & 0xFu];
    for (const char* c = " full ("; *c != '\0'; ++c) text[length++] = *c;
    char digits[12] = {};
    std::size_t count10 = 0;
    for (std::uint32_t n = count; count10 == 0 || n != 0; n /= 10) digits[count10++] = static_cast<char>('0' + n % 10);
    while (count10 != 0) text[length++] = digits[--count10];
    text[length++] = ')';
    text[length++] = '\n';
    os::outputDebugStringA(text);
}

}  // namespace

bool CQXQueueDrops::note(os::WindowHandle window) noexcept {
    try {
        Window& entry = windows[window];
        if (entry.pending != 0xFFFFFFFFu) ++entry.pending;
        return true;
    } catch (...) {
        return false;
    }
}

void CQXQueueDrops::report(std::uint32_t now) noexcept {
    for (auto at = windows.begin(); at != windows.end();) {
        Window& entry = at->second;
        // Differences of ticks are taken modulo 2^32, so a wrap of the
        // counter delays no line.
        const bool due = !entry.everWritten || now - entry.written >= secondMs;
        if (due && entry.pending != 0) {
            writeLine(at->first, entry.pending);
            entry.pending = 0;
            entry.written = now;
            entry.everWritten = true;
        } else if (due) {
            // Quiet for a second: its next refusal is written at once, as
            // a first one is, and the entry is no longer needed.
            at = windows.erase(at);
            continue;
        }
        ++at;
    }
}

void CQXQueueDrops::forget(os::WindowHandle window) noexcept { windows.erase(window); }

void CQXQueueDrops::clear() noexcept { windows.clear(); }
