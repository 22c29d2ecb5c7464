// Random numbers for the kit's long streams of touches, the same for the
// same seed on every machine: drawn from the generator by plain arithmetic,
// since the standard distributions may differ from one library to another
// and the generator's numbers do not.
#pragma once

#include <cstdint>
#include <random>

namespace scenario {

class CQXDraw {
public:
    explicit CQXDraw(std::uint32_t seed) : engine_(seed) {}
    // 0 ... n - 1.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(engine_() % n); }
    bool oneIn(std::uint32_t n) { return below(n) == 0; }
    std::int32_t between(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(below(static_cast<std::uint32_t>(high - low + 1)));
    }

private:
    std::mt19937 engine_;
};

}  // namespace scenario
