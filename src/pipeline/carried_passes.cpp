#include "pipeline/carried_passes.h"

#include <algorithm>

namespace {

// Room for `need` elements, grown by doubling so that carrying pass after
// pass copies each contact a bounded number of times.
template <typename Vector>
void makeRoom(Vector& vector, std::size_t need) {
    if (vector.capacity() < need) {
        vector.reserve(std::max(need, 2 * vector.capacity()));
    }
}

}  // namespace

bool CQXCarriedPasses::carry(const PlacedPass& pass) noexcept {
    if (size() >= mostPasses) {
        return false;
    }
    const std::size_t at = contacts.size();
    try {
        passes.reserve(mostPasses);
        makeRoom(contacts, at + pass.count);
        makeRoom(slots, at + pass.count);
        passes.push_back(Kept{pass, at});
    } catch (...) {
        return false;
    }
    // Nothing below can fail: the room is there.
    for (std::size_t i = 0; i < pass.count; ++i) {
        const PlacedContact& placed = pass.placed[i];
        contacts.push_back(placed);
        slots.push_back(placed.slot != nullptr ? *placed.slot : ContactSlot{});
    }
    passes.back().pass.placed = nullptr;
    return true;
}

PlacedPass CQXCarriedPasses::front() noexcept {
    const Kept& kept = passes[first];
    PlacedPass pass = kept.pass;
    pass.placed = contacts.data() + kept.at;
    // The slots the contacts were made from are long gone; their copies
    // stand in for them.
    for (std::size_t i = kept.at; i < kept.at + pass.count; ++i) {
        if (contacts[i].slot != nullptr) {
            contacts[i].slot = &slots[i];
        }
    }
    return pass;
}

void CQXCarriedPasses::popFront() noexcept {
    if (empty()) {
        return;
    }
    ++first;
    if (empty()) {
        restart();
    }
}

void CQXCarriedPasses::clear() noexcept { restart(); }

void CQXCarriedPasses::restart() noexcept {
    passes.clear();
    first = 0;
    if (contacts.capacity() > keptContacts) {
        std::vector<PlacedContact>().swap(contacts);
        std::vector<ContactSlot>().swap(slots);
    } else {
        contacts.clear();
        slots.clear();
    }
}
