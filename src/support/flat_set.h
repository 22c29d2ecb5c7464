// An ordered set of a few small values in one vector that keeps its storage.
//
// The notify sets are filled and emptied once per report; a node-based set
// would allocate and free a node for every window on every report.
#pragma once

#include "support/sorted_place.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

template <typename T>
class TQXFlatSet {
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    // True when the value was not there. Throws std::bad_alloc when the set
    // must grow and cannot; it is then unchanged.
    // Values inserted in ascending order, round after round, are placed
    // without a search (support/sorted_place.h).
    bool insert(const T& value) {
        const auto at = lowerBoundFrom(items.begin(), items.end(), next, value, std::less<T>());
        next = static_cast<std::size_t>(at - items.begin()) + 1;
        if (at != items.end() && !(value < *at)) {
            return false;
        }
        // Mostly at the end: the windows of a report are marked in ascending order.
        if (at == items.end()) {
            items.push_back(value);
        } else {
            items.insert(at, value);
        }
        return true;
    }

    void erase(const T& value) noexcept {
        const auto at = std::lower_bound(items.begin(), items.end(), value);
        if (at != items.end() && !(value < *at)) {
            items.erase(at);
        }
    }

    std::size_t count(const T& value) const noexcept {
        return std::binary_search(items.begin(), items.end(), value) ? 1 : 0;
    }
    std::size_t size() const noexcept { return items.size(); }
    bool empty() const noexcept { return items.empty(); }
    const_iterator begin() const noexcept { return items.begin(); }
    const_iterator end() const noexcept { return items.end(); }

    // Empty, with the storage kept.
    void clear() noexcept { items.clear(); }

private:
    std::vector<T> items;  // ascending
    std::size_t next = 0;  // where the next insert is looked for first: after the last one
};
