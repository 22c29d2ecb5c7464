#include "api/digitizer_query.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Fifty times the first version's entry: room for every field a later
// version may add, while a size no caller meant (what an uninitialised
// structure holds) is refused rather than taken as a stride that would
// write gigabytes.
constexpr std::uint32_t largestEntry = 4096;

}  // namespace

std::uint32_t copyDigitizers(CQXClientTables& clients, QXDigitizerInfo* digitizers, std::uint32_t maximum) noexcept {
    if (maximum == 0) {
        return clients.digitizerCount();
    }
    if (digitizers == nullptr) {
        return QXTOUCH_REFUSED;
    }
    // Read once: the caller's array is the caller's, and the stride must not
    // change under the copy.
    std::uint32_t stride = 0;
    std::memcpy(&stride, &digitizers->size, sizeof(stride));
    if (stride < QXTOUCH_DIGITIZER_INFO_SIZE_1 || stride > largestEntry) {
        return QXTOUCH_REFUSED;
    }
    // An array that would reach past the end of the address space is no
    // array: the entries' addresses could not even be formed.
    if (std::uint64_t{stride} * maximum > SIZE_MAX) {
        return QXTOUCH_REFUSED;
    }
    // What of the library's entry fits the caller's, and what of the
    // caller's lies past the library's: a caller of a later version reads 0
    // in the fields this library does not know.
    const std::size_t known = std::min<std::size_t>(stride, sizeof(QXDigitizerInfo));
    return clients.copyDigitizers(reinterpret_cast<unsigned char*>(digitizers), maximum, stride, known);
}
