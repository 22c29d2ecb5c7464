// A touch screen in the field: fingers come and go on it as on a kiosk's
// panel through a day (taps, strokes, a finger resting, now and then a
// palm, touches at the very edge of the glass), and it has the habits of
// panels in use: it sends a finger's release again in its next reports, a
// damaged fragment of a report now and then comes before the report, and a
// finger that lifted while the cable was out is released when the panel is
// back. Contact numbers are the lowest free ones, as panels give them. The
// same seed gives the same reports on every machine. Host only, for soaks.
#pragma once

#include "scenario/catalogue.h"
#include "scenario/draw.h"
#include "scenario/reports.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scenario {

class CQXFieldPanel {
public:
    CQXFieldPanel(const Digitizer& digitizer, std::uint32_t seed);

    const Digitizer& digitizer() const noexcept { return *digitizer_; }

    // The reports of the panel's next moment, in the order it sends them:
    // its fingers as they are now with the release of each finger that
    // lifts, and the releases it sends again. With `arrivals`, new fingers
    // may come down. Empty when nothing is on the glass and nothing is left
    // to send.
    std::vector<Bytes> moment(bool arrivals);
    // Someone touches the panel: a finger comes down at its next moment.
    void touch() noexcept { touchOwed_ = true; }
    // Every finger leaves the glass at the next moment.
    void liftEveryFinger() noexcept;
    // The cable is out: of the fingers on the glass some lift meanwhile,
    // and the panel sends their release in its first moment back; the
    // others are still down then.
    void unplugged();

    // A finger is down, or a release or a touch is still to be sent.
    bool busy() const noexcept { return !fingers_.empty() || !releases_.empty() || touchOwed_; }
    std::size_t fingersDown() const noexcept { return fingers_.size(); }

private:
    // Positions are fractions of the full scale in 1/65536: 65536 is the
    // panel's far edge itself, which the panels report.
    static constexpr std::int32_t edge = 65536;

    struct Finger {
        std::uint8_t number;
        std::int32_t x;
        std::int32_t y;
        std::int32_t stepX;
        std::int32_t stepY;
        std::uint32_t moments;  // left before it lifts
    };
    // A lifted slot the panel is still to send.
    struct Release {
        std::uint8_t number;
        std::int32_t x;
        std::int32_t y;
        std::uint32_t times;
    };

    Contact contactOf(Layout layout, std::uint8_t number, bool touching, std::int32_t x, std::int32_t y) const;
    bool numberFree(std::uint8_t number) const noexcept;
    // False when every contact number is taken.
    bool addFinger();
    void move(std::int32_t& at, std::int32_t& step);

    const Digitizer* digitizer_;
    CQXDraw draw_;
    std::size_t mostFingers_;
    std::uint8_t highestNumber_;
    std::vector<Finger> fingers_;
    std::vector<Release> releases_;
    bool touchOwed_ = false;
    bool liftAll_ = false;
};

}  // namespace scenario
