/*
 * Plays the fingers on a touch screen and encodes what the panel would send, one call of moment()
 * at a time. Each call sends the queued releases, then lifts or moves the fingers that are down,
 * then may put new ones down, and encodes all of it as one frame. The other public calls only set
 * flags or queue releases for the next moment() to use up. Every random choice comes from the one
 * generator, so the reports depend on the order of the calls as well as on the seed.
 */
#include "scenario/field_panel.h"

#include <algorithm>

namespace scenario {

// Keeps a pointer to the digitizer, which must outlive the panel and have at least one layout. The
// limits are read from the first layout and then hold for whichever layout moment() draws.
CQXFieldPanel::CQXFieldPanel(const Digitizer& digitizer, std::uint32_t seed)
    : digitizer_(&digitizer), draw_(seed), mostFingers_(1), highestNumber_(0) {
    // Ten fingers of a palm where the panel carries more than one, however
    // many reports they take.
    const LayoutInfo& info = layoutInfo(digitizer.layouts.front());
    mostFingers_ = info.slots > 1 ? 10 : 1;
    highestNumber_ = info.highestNumber;
}

void CQXFieldPanel::liftEveryFinger() noexcept {
    liftAll_ = true;
    // A touch asked for before this call is dropped; one asked for after it still comes down in
    // the next moment.
    touchOwed_ = false;
}

void CQXFieldPanel::unplugged() {
    std::vector<Finger> stayed;
    for (const Finger& f : fingers_) {
        if (draw_.oneIn(2)) {
            releases_.push_back(Release{f.number, f.x, f.y, 1});
        } else {
            stayed.push_back(f);
        }
    }
    fingers_.swap(stayed);
}

Contact CQXFieldPanel::contactOf(Layout layout, std::uint8_t number, bool touching, std::int32_t x,
                                 std::int32_t y) const {
    const std::uint64_t fullScale = layoutInfo(layout).fullScale;
    const auto raw = [fullScale](std::int32_t at) {
        // The edge position 65536 gives exactly the full scale; half way, 32768 with a full scale
        // of 4095 gives 2047. The cap matters for a full scale above 0xFFFF, which the 16-bit
        // field could not hold.
        return static_cast<std::uint16_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(at) * fullScale / edge, 0xFFFF));
    };
    return Contact{number, touching, raw(x), raw(y)};
}

// A number stays taken while repeats of its release are queued, since a later repeat would
// otherwise lift the new finger that had been given it.
bool CQXFieldPanel::numberFree(std::uint8_t number) const noexcept {
    return std::none_of(fingers_.begin(), fingers_.end(), [number](const Finger& f) { return f.number == number; }) &&
           std::none_of(releases_.begin(), releases_.end(), [number](const Release& r) { return r.number == number; });
}

bool CQXFieldPanel::addFinger() {
    // Counted in 32 bits: an 8-bit counter would wrap after 255 and could never pass a
    // highestNumber_ of 255.
    std::uint32_t number = 0;
    while (number <= highestNumber_ && !numberFree(static_cast<std::uint8_t>(number))) ++number;
    if (number > highestNumber_) return false;
    Finger f{static_cast<std::uint8_t>(number), draw_.between(0, edge - 1), draw_.between(0, edge - 1), 0, 0, 0};
    // A tap, a stroke or a finger that rests.
    const std::uint32_t kind = draw_.below(20);
    // Of 20 draws, 8 are taps of 1 to 3 moments, 9 are strokes of 8 to 67, and 3 rest for 100 to
    // 599. The moment of the down counts: with 1, the finger is released in the very next moment.
    if (kind < 8) {
        f.moments = 1 + draw_.below(3);
    } else if (kind < 17) {
        f.moments = 8 + draw_.below(60);
        f.stepX = draw_.between(-edge / 80, edge / 80);
        f.stepY = draw_.between(-edge / 80, edge / 80);
    } else {
        f.moments = 100 + draw_.below(500);
    }
    // At the very edge of the glass, on one axis: raw 0 or the full scale.
    if (draw_.oneIn(12)) {
        std::int32_t& at = draw_.oneIn(2) ? f.x : f.y;
        at = draw_.oneIn(2) ? 0 : edge;
    }
    fingers_.push_back(f);
    return true;
}

void CQXFieldPanel::move(std::int32_t& at, std::int32_t& step) {
    if (step == 0) return;
    at += step + draw_.between(-edge / 800, edge / 800);
    if (at < 0 || at > edge) {
        at = std::clamp(at, 0, edge);
        step = -step;
    }
}

std::vector<Bytes> CQXFieldPanel::moment(bool arrivals) {
    const Layout layout = digitizer_->layouts[draw_.below(static_cast<std::uint32_t>(digitizer_->layouts.size()))];
    std::vector<Contact> contacts;
    std::vector<Release> owed;
    for (Release& r : releases_) {
        contacts.push_back(contactOf(layout, r.number, false, r.x, r.y));
        if (--r.times > 0) owed.push_back(r);
    }
    // Swapped before the fingers are walked, so that a release queued in that loop is first
    // repeated in the next moment, not in this one.
    releases_.swap(owed);
    std::vector<Finger> down;
    for (Finger& f : fingers_) {
        if (liftAll_ || --f.moments == 0) {
            contacts.push_back(contactOf(layout, f.number, false, f.x, f.y));
            // The release once or twice more in the next reports.
            if (draw_.oneIn(6)) releases_.push_back(Release{f.number, f.x, f.y, 1 + draw_.below(2)});
            continue;
        }
        move(f.x, f.stepX);
        move(f.y, f.stepY);
        contacts.push_back(contactOf(layout, f.number, true, f.x, f.y));
        down.push_back(f);
    }
    fingers_.swap(down);
    liftAll_ = false;
    // An owed touch comes down even without `arrivals`, but it is forgotten if the glass is full
    // or no number is free.
    if (touchOwed_ || (arrivals && fingers_.size() < mostFingers_ && draw_.oneIn(24))) {
        touchOwed_ = false;
        const std::size_t palm = mostFingers_ > 1 && draw_.oneIn(300) ? mostFingers_ : 1;
        for (std::size_t i = 0; i < palm && fingers_.size() < mostFingers_ && addFinger(); ++i) {
            const Finger& f = fingers_.back();
            contacts.push_back(contactOf(layout, f.number, true, f.x, f.y));
        }
    }
    if (contacts.empty()) return {};
    std::vector<Bytes> reports = encodeFrame(layout, contacts);
    // Now and then a fragment of one of them on the wire before it.
    if (draw_.oneIn(3000)) {
        const std::size_t at = draw_.below(static_cast<std::uint32_t>(reports.size()));
        const Bytes& whole = reports[at];
        if (whole.size() > 2) {
            // Between 2 bytes and one less than the whole: 2 to 9 for a report of 10. It is a
            // copy, because insert() may move the storage that `whole` refers to.
            Bytes fragment(whole.begin(),
                           whole.begin() + 2 + draw_.below(static_cast<std::uint32_t>(whole.size() - 2)));
            reports.insert(reports.begin() + static_cast<std::ptrdiff_t>(at), fragment);
        }
    }
    return reports;
}

}  // namespace scenario
