// The bytes of a RAWINPUT block as GetRawInputData(RID_INPUT) hands them out
// on the 32-bit platform: a 16-byte header (type, size of the whole block,
// device handle, wParam of WM_INPUT), then for HID input the RAWHID sizes
// (bytes per report, number of reports) and the reports back to back.
//
// The one builder of such blocks: the simulated desktop makes its WM_INPUT
// blocks with it, and tests, tools, benchmarks and fuzz targets build the
// blocks they hand to the dispatcher with it. It fills any contiguous byte
// container, so that the desktop can keep its own allocator.
#pragma once

#include "platform/os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sim {

namespace blockDetail {
template <class Bytes>
void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
}  // namespace blockDetail

// `block` becomes a header of `type` followed by `bodyLength` bytes of body.
template <class Bytes>
void buildRawInputBlock(Bytes& block, std::uint32_t type, os::DeviceHandle device, std::uint32_t wParam,
                        const std::uint8_t* body, std::size_t bodyLength) {
    block.assign(sizeof(os::RawInputHeader) + bodyLength, 0);
    blockDetail::put32(block, 0, type);
    blockDetail::put32(block, 4, static_cast<std::uint32_t>(block.size()));
    blockDetail::put32(block, 8, os::handleValue(device));
    blockDetail::put32(block, 12, wParam);
    // A null body leaves zeros, for the caller to fill.
    if (body != nullptr && bodyLength != 0) std::memcpy(&block[sizeof(os::RawInputHeader)], body, bodyLength);
}

// A RIM_TYPEHID block whose RAWHID says `count` reports of `sizeHid` bytes,
// followed by `length` bytes of reports that need not agree with it.
template <class Bytes>
void buildRawHidBlock(Bytes& block, os::DeviceHandle device, std::uint32_t wParam, std::uint32_t sizeHid,
                      std::uint32_t count, const std::uint8_t* reports, std::size_t length) {
    buildRawInputBlock(block, os::rimTypeHid, device, wParam, nullptr, sizeof(os::RawHid) + length);
    blockDetail::put32(block, os::rawHidOffset, sizeHid);
    blockDetail::put32(block, os::rawHidOffset + 4, count);
    if (length != 0) std::memcpy(&block[os::rawHidDataOffset], reports, length);
}

// The block of one or more reports of one size, as a digitizer batches them,
// delivered to a window registered with RIDEV_INPUTSINK.
inline std::vector<std::uint8_t> rawHidBlock(os::DeviceHandle device,
                                             const std::vector<std::vector<std::uint8_t>>& reports,
                                             std::uint32_t wParam = os::rimInputSink) {
    std::vector<std::uint8_t> joined;
    for (const auto& report : reports) joined.insert(joined.end(), report.begin(), report.end());
    const auto sizeHid = static_cast<std::uint32_t>(reports.empty() ? 0 : reports.front().size());
    std::vector<std::uint8_t> block;
    buildRawHidBlock(block, device, wParam, sizeHid, static_cast<std::uint32_t>(reports.size()), joined.data(),
                     joined.size());
    return block;
}

}  // namespace sim
