#include "progress.h"

#include <cstdio>

namespace replay {

namespace {

// Short recordings finish before a line would be worth reading.
constexpr std::size_t firstShownAt = 5000;
constexpr std::size_t every = 2048;

}  // namespace

CQXProgress::CQXProgress(std::ostream& out, bool enabled, std::uintmax_t totalBytes)
    : out_(out), enabled_(enabled), totalBytes_(totalBytes) {}

bool CQXProgress::due(std::size_t reports) const noexcept {
    return enabled_ && reports >= firstShownAt && reports % every == 0;
}

void CQXProgress::update(std::size_t reports, std::uintmax_t position) {
    char line[96];
    if (totalBytes_ != 0) {
        std::snprintf(line, sizeof line, "\rqxtouch-replay: %zu reports replayed (%3.0f%%)", reports,
                      100.0 * static_cast<double>(position) / static_cast<double>(totalBytes_));
    } else {
        std::snprintf(line, sizeof line, "\rqxtouch-replay: %zu reports replayed", reports);
    }
    out_ << line << std::flush;
    shown_ = true;
}

void CQXProgress::finish() {
    if (shown_) {
        // Back to the start of the line, blanked, so that what follows is not mixed into it.
        out_ << "\r\033[K" << std::flush;
        shown_ = false;
    }
}

}  // namespace replay
