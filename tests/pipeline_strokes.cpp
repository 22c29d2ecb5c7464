#include "pipeline_strokes.h"

#include <algorithm>
#include <set>
#include <utility>

namespace pipeline_model {

namespace {

// The most fingers a player puts down at once: more than one report holds
// on the panels that send hybrid frames.
std::size_t mostFingers(const Player& player) {
    switch (player.layout) {
        case scenario::Layout::panel0596Id16: return 10;
        case scenario::Layout::panel0596Id19: return 14;
        case scenario::Layout::panel0EEFId6: return 12;
        case scenario::Layout::panel0EEFId4: return 1;
        default: return player.family == Family0596 ? 7 : 5;
    }
}

Finger newFinger(Random& random, std::uint8_t number) {
    Finger f{number, random.real(-0.02, 1.05), random.real(-0.02, 1.05), 0, 0, 0, 0, 0, random.chance(0.04)};
    switch (random.between(0, 6)) {
        case 0:  // a tap, maybe a trembling one
            f.steps = random.between(0, 3);
            f.vx = random.real(-0.002, 0.002);
            f.vy = random.real(-0.002, 0.002);
            break;
        case 1:  // a short flick
            f.steps = random.between(3, 20);
            f.vx = random.real(-0.03, 0.03);
            f.vy = random.real(-0.03, 0.03);
            break;
        case 2:  // a long stroke along one axis
            f.steps = random.between(26, 90);
            (random.chance(0.5) ? f.vx : f.vy) = random.real(-0.006, 0.006);
            break;
        case 3:  // a long bowed stroke
            f.steps = random.between(26, 90);
            f.vx = random.real(-0.006, 0.006);
            f.vy = random.real(-0.006, 0.006);
            f.ax = random.real(-0.0003, 0.0003);
            f.ay = random.real(-0.0003, 0.0003);
            break;
        case 4:  // out and back again
            f.steps = random.between(6, 40);
            f.vx = random.real(-0.01, 0.01);
            f.vy = random.real(-0.01, 0.01);
            f.ax = -2.0 * f.vx / f.steps;
            f.ay = -2.0 * f.vy / f.steps;
            break;
        case 5:  // a slow stroke that stays long enough in one window for updates
            f.steps = random.between(52, 160);
            f.vx = random.real(-0.002, 0.002);
            f.vy = random.real(-0.002, 0.002);
            f.ax = random.real(-0.00003, 0.00003);
            f.ay = random.real(-0.00003, 0.00003);
            break;
        default:  // a wandering diagonal
            f.steps = random.between(8, 60);
            f.vx = random.real(-0.01, 0.01);
            f.vy = random.real(-0.01, 0.01);
            f.ax = random.real(-0.0003, 0.0003);
            f.ay = random.real(-0.0003, 0.0003);
            break;
    }
    return f;
}

std::uint16_t rawOf(double fraction, std::uint32_t fullScale) {
    const double raw = fraction * fullScale;
    return static_cast<std::uint16_t>(std::clamp(raw, 0.0, 65535.0));
}

}  // namespace

bool isPanelLayout(scenario::Layout layout) {
    return layout == scenario::Layout::panel0596Id16 || layout == scenario::Layout::panel0596Id19 ||
           layout == scenario::Layout::panel0EEFId6 || layout == scenario::Layout::panel0EEFId4;
}

std::vector<Placed> nextSlots(Random& random, Player& player) {
    const bool family0596 = player.family == Family0596;
    const std::size_t most = mostFingers(player);
    if (player.fingers.size() < most && random.chance(player.fingers.empty() ? 0.7 : 0.15)) {
        std::set<std::uint8_t> used;
        for (const Finger& f : player.fingers) used.insert(f.number);
        std::uint8_t number = 0;
        do {
            if (player.layout == scenario::Layout::panel0596Id19) {
                number = static_cast<std::uint8_t>(random.chance(0.1) ? random.between(14, 59) : random.between(0, 13));
            } else if (isPanelLayout(player.layout)) {
                number = static_cast<std::uint8_t>(
                    random.between(0, player.layout == scenario::Layout::panel0EEFId4 ? 31 : 11));
            } else if (family0596) {
                // Now and then a number above five, as panels that number
                // ten fingers or sixty send them.
                number = static_cast<std::uint8_t>(random.chance(0.05) ? random.between(6, 59) : random.between(0, 5));
            } else {
                number = static_cast<std::uint8_t>(random.chance(0.05) ? 255 : random.between(0, 7));
            }
        } while (used.count(number) != 0);
        player.fingers.push_back(newFinger(random, number));
    }
    std::vector<Placed> slots;
    for (auto it = player.fingers.begin(); it != player.fingers.end();) {
        Finger& f = *it;
        // A finger that misses a report: no up, it stays down.
        if (random.chance(0.04)) {
            ++it;
            continue;
        }
        if (f.steps <= 0) {
            slots.push_back(Placed{f.number, false, f.fx, f.fy, false});
            it = player.fingers.erase(it);
            continue;
        }
        slots.push_back(Placed{f.number, !f.liftedFirst, f.fx, f.fy, false});
        f.liftedFirst = false;
        f.fx += f.vx + random.real(-0.0008, 0.0008);
        f.fy += f.vy + random.real(-0.0008, 0.0008);
        f.vx += f.ax;
        f.vy += f.ay;
        --f.steps;
        ++it;
    }
    // A lifted slot of any number: a down when that contact is not down, so
    // far as the library knows, an up when it is.
    if (random.chance(0.02)) {
        slots.push_back(Placed{static_cast<std::uint8_t>(random.between(0, family0596 ? 5 : 9)), false,
                               random.real(0.0, 1.0), random.real(0.0, 1.0), false});
    }
    if (slots.size() > 1 && random.chance(0.1)) std::swap(slots.front(), slots.back());
    return slots;
}

Bytes bytes0EEF(Random& random, const std::vector<Placed>& slots) {
    std::vector<scenario::Contact> contacts;
    for (const Placed& s : slots) contacts.push_back({s.number, s.touching, rawOf(s.fx, 4095), rawOf(s.fy, 4095)});
    Bytes b = scenario::encodeReport0EEF(contacts);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Any tip value but 0 says touching.
        if (slots[i].touching && random.chance(0.2)) b[2 + 10 * i] = static_cast<std::uint8_t>(random.between(2, 255));
    }
    switch (random.between(0, 39)) {
        case 0: b[1] = static_cast<std::uint8_t>(b[1] | 0x80); break;  // a negative count
        case 1: b[1] = 0; break;
        case 2:  // a count beyond the bytes
            b[1] = static_cast<std::uint8_t>(b[1] + random.between(1, 3));
            break;
        case 3:  // the last slot cut short
            if (b.size() > 2) b.resize(b.size() - static_cast<std::size_t>(random.between(1, 9)));
            break;
        case 4:  // more slots than the count says
            if (b[1] > 0) b[1] = static_cast<std::uint8_t>(b[1] - 1);
            break;
        default: break;
    }
    return b;
}

// A real panel's reports for one moment: a hybrid frame where the fingers
// do not fit one report, with what panels and buses do now and then.
std::vector<Bytes> panelReports(Random& random, scenario::Layout layout, const std::vector<Placed>& slots) {
    const std::uint32_t fullScale = scenario::layoutInfo(layout).fullScale;
    std::vector<scenario::Contact> contacts;
    for (const Placed& s : slots)
        contacts.push_back({s.number, s.touching, rawOf(s.fx, fullScale), rawOf(s.fy, fullScale)});
    std::vector<Bytes> reports;
    if (layout == scenario::Layout::panel0EEFId4) {
        for (const scenario::Contact& c : contacts) {
            Bytes b = scenario::encodeReport(layout, {c});
            if (!c.touching && random.chance(0.5)) b[1] = static_cast<std::uint8_t>(b[1] | 0x02);  // lifted, in range
            if (random.chance(0.05)) b[1] = static_cast<std::uint8_t>(b[1] & 0x7F);                // no confidence
            reports.push_back(b);
        }
        // The pen's report, or one of another id in the same size.
        if (reports.empty() || random.chance(0.1)) {
            const auto id = static_cast<std::uint8_t>(random.chance(0.8) ? 2 : random.between(0, 255));
            reports.push_back(scenario::encodeSingleTouch(id, static_cast<std::uint8_t>(random.between(0, 255)),
                                                          rawOf(random.real(0, 1), 32767),
                                                          rawOf(random.real(0, 1), 32767)));
        }
        return reports;
    }
    reports = scenario::encodeFrame(layout, contacts);
    const bool family0596 = layout == scenario::Layout::panel0596Id16 || layout == scenario::Layout::panel0596Id19;
    const std::size_t countAt = family0596 ? 61 : 1;
    switch (random.between(0, 24)) {
        case 0:  // the last follow-up never comes
            if (reports.size() > 1) reports.pop_back();
            break;
        case 1:  // a follow-up lost on the way
            if (reports.size() > 2) reports.erase(reports.begin() + 1);
            break;
        case 2:  // a count that disagrees with the fingers sent
            reports.front()[countAt] = static_cast<std::uint8_t>(random.between(1, family0596 ? 70 : 20));
            break;
        case 3:  // a negative count, which ends a frame of vendor 0x0EEF
            if (!family0596)
                reports[static_cast<std::size_t>(random.between(0, static_cast<int>(reports.size()) - 1))][1] |= 0x80;
            break;
        case 4: {  // a report of no layout in the middle: another id, or one too short
            Bytes stray = family0596 ? Bytes(62, 0x11) : Bytes{0x06};
            reports.insert(reports.begin() + random.between(0, static_cast<int>(reports.size())), stray);
            break;
        }
        case 5:  // a follow-up whose slots include empty ones
            if (family0596 && reports.size() > 1) reports.back()[1] = 0;
            break;
        default: break;
    }
    return reports;
}

Bytes bytes0596(Random& random, std::vector<Placed> slots) {
    // A layout with room for the slots when one has it.
    std::uint8_t id = 16;
    const int pick = random.between(0, 2);
    if (pick == 1 && slots.size() <= 6) id = 19;
    if (pick == 2 && slots.size() <= 4) id = 22;
    const std::size_t capacity = id == 16 ? 10 : id == 19 ? 6 : 4;
    if (id != 19) {
        // Empty slots between the contacts.
        while (slots.size() < capacity && random.chance(0.25)) {
            const auto at = static_cast<std::size_t>(random.between(0, static_cast<int>(slots.size())));
            slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at), Placed{0, true, 0.0, 0.0, true});
        }
    }
    if (slots.size() > capacity) slots.resize(capacity);
    const std::uint32_t fullScale = id == 22 ? 0x10000 : 0x8000;
    const std::size_t slotSize = id == 16 ? 6 : id == 19 ? 10 : 15;
    const std::uint8_t liftedStatus = id == 22 ? 2 : 4;
    std::vector<scenario::Contact> contacts;
    for (const Placed& s : slots)
        contacts.push_back({s.number, s.touching, rawOf(s.fx, fullScale), rawOf(s.fy, fullScale)});
    int count = -1;
    if (id == 19 && random.chance(0.1)) count = random.between(7, 12);
    if (id != 19 && !slots.empty() && random.chance(0.2)) count = random.between(1, 255);
    Bytes b = scenario::encodeReport0596(id, contacts, count);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::size_t at = 1 + slotSize * i;
        if (slots[i].empty) {
            b[at] = 0;
        } else if (slots[i].touching && random.chance(0.3)) {
            // Any status but 0 and the lifted one says touching.
            std::uint8_t status = 0;
            do {
                status = static_cast<std::uint8_t>(random.between(1, 255));
            } while (status == liftedStatus);
            b[at] = status;
        }
    }
    switch (random.between(0, 49)) {
        case 0: b[0] = static_cast<std::uint8_t>(random.chance(0.5) ? 17 : 0); break;  // an id of no layout
        case 1: b[61] = 0; break;
        case 2: b.resize(static_cast<std::size_t>(random.between(2, 61))); break;  // too short to read
        case 3: b.resize(b.size() + static_cast<std::size_t>(random.between(1, 8)), 0xEE); break;
        case 4:  // report 19 saying fewer contacts than it carries
            if (id == 19 && b[61] > 1) b[61] = static_cast<std::uint8_t>(b[61] - 1);
            break;
        default: break;
    }
    return b;
}

}  // namespace pipeline_model
