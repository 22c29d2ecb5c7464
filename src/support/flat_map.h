// An ordered map in one sorted vector of (key, value) pairs.
//
// The client tables are walked whole for every up (each touch window gets
// it) and searched for every down and move; a vector walks in one sweep of
// memory where a tree chases a node per window. Entries are inserted and
// erased only when a window registers or goes, never while a report is
// delivered, so references into the table hold for a whole report.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

template <typename Key, typename Value>
class TQXFlatMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using mapped_type = Value;

    iterator find(const Key& key) noexcept {
        const iterator at = lowerBound(key);
        return at != items.end() && !(key < at->first) ? at : items.end();
    }
    const_iterator find(const Key& key) const noexcept {
        const auto at = std::lower_bound(items.begin(), items.end(), key, keyLess);
        return at != items.end() && !(key < at->first) ? at : items.end();
    }
    std::size_t count(const Key& key) const noexcept { return find(key) != items.end() ? 1 : 0; }

    // The entry of `key`, inserted with a value-initialised Value when
    // absent; true when inserted. Throws std::bad_alloc when the table must
    // grow and cannot; it is then unchanged (Value moves without throwing).
    std::pair<iterator, bool> try_emplace(const Key& key) {
        const iterator at = lowerBound(key);
        if (at != items.end() && !(key < at->first)) {
            return {at, false};
        }
        return {items.emplace(at, key, Value{}), true};
    }

    Value& operator[](const Key& key) { return try_emplace(key).first->second; }
    // Throws std::out_of_range for a key the table does not hold.
    Value& at(const Key& key) {
        const iterator entry = find(key);
        if (entry == items.end()) {
            throw std::out_of_range("no entry");
        }
        return entry->second;
    }
    const Value& at(const Key& key) const {
        const const_iterator entry = find(key);
        if (entry == items.end()) {
            throw std::out_of_range("no entry");
        }
        return entry->second;
    }

    std::size_t erase(const Key& key) noexcept {
        const iterator at = find(key);
        if (at == items.end()) {
            return 0;
        }
        items.erase(at);
        return 1;
    }

    std::size_t size() const noexcept { return items.size(); }
    bool empty() const noexcept { return items.empty(); }
    void clear() noexcept { items.clear(); }

    iterator begin() noexcept { return items.begin(); }
    iterator end() noexcept { return items.end(); }
    const_iterator begin() const noexcept { return items.begin(); }
    const_iterator end() const noexcept { return items.end(); }

private:
    static bool keyLess(const value_type& entry, const Key& key) noexcept { return entry.first < key; }
    iterator lowerBound(const Key& key) noexcept { return std::lower_bound(items.begin(), items.end(), key, keyLess); }

    std::vector<value_type> items;  // ascending key
};
