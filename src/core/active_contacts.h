// The contacts that are down on one digitizer: a data type that the device
// table keeps and the pipeline updates, so it lives below both.
#pragma once

#include "platform/os.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>

// The contacts of a digitizer that are down at present, by contact id, each
// with the screen position of its latest down or move: where its up is put
// when the device goes away before the contact is lifted. Each device entry
// holds one (devices/digitizer_info.h), and the
// pipeline updates it for each of the device's reports.
//
// A contact id is a report's contact number, one byte, plus one: 1 to 256.
// A table of every id, a bit that says whether it is down and its last
// position beside it, takes the contacts without allocating, so that a down
// costs what a move does and cannot fail for lack of memory. Iterates in
// ascending id, as (id, position) pairs. A position is kept only while its
// contact is down; the table's operations ignore an id outside 1 to 256.
struct ActiveContacts {
    static constexpr std::int32_t lowestId = 1;
    static constexpr std::int32_t highestId = 256;
    static constexpr std::size_t idCount = highestId - lowestId + 1;

    using Entry = std::pair<std::int32_t, os::Point>;

    std::bitset<idCount> down;                      // bit id - lowestId
    std::array<os::Point, idCount> lastPosition{};  // of the contacts down

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Entry;

        const_iterator(const ActiveContacts& table, std::size_t from) noexcept : owner(&table), at(from) { settle(); }

        Entry operator*() const noexcept {
            return Entry{static_cast<std::int32_t>(at) + lowestId, owner->lastPosition[at]};
        }
        const_iterator& operator++() noexcept {
            ++at;
            settle();
            return *this;
        }
        const_iterator operator++(int) noexcept {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept { return a.at == b.at; }
        friend bool operator!=(const const_iterator& a, const const_iterator& b) noexcept { return a.at != b.at; }

    private:
        void settle() noexcept {
            while (at < idCount && !owner->down.test(at)) ++at;
        }

        const ActiveContacts* owner;
        std::size_t at;
    };

    ActiveContacts() = default;
    ActiveContacts(std::initializer_list<Entry> entries) noexcept {
        for (const Entry& entry : entries) emplace(entry.first, entry.second);
    }

    static constexpr bool holds(std::int32_t contactId) noexcept {
        return contactId >= lowestId && contactId <= highestId;
    }
    static constexpr std::size_t bitOf(std::int32_t contactId) noexcept {
        return static_cast<std::size_t>(contactId - lowestId);
    }

    bool contains(std::int32_t contactId) const noexcept { return holds(contactId) && down.test(bitOf(contactId)); }

    // True when the contact was not down; its position is set either way.
    bool emplace(std::int32_t contactId, os::Point position) noexcept {
        if (!holds(contactId)) {
            return false;
        }
        const bool added = !down.test(bitOf(contactId));
        down.set(bitOf(contactId));
        lastPosition[bitOf(contactId)] = position;
        return added;
    }

    // True when the contact was down.
    bool erase(std::int32_t contactId) noexcept {
        if (!contains(contactId)) {
            return false;
        }
        down.reset(bitOf(contactId));
        return true;
    }

    std::size_t size() const noexcept { return down.count(); }
    bool empty() const noexcept { return down.none(); }
    void clear() noexcept { down.reset(); }
    void swap(ActiveContacts& other) noexcept { std::swap(*this, other); }

    const_iterator begin() const noexcept { return const_iterator(*this, 0); }
    const_iterator end() const noexcept { return const_iterator(*this, idCount); }
};
