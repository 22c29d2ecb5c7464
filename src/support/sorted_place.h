// Where a value goes in an ascending range, trying a guessed place first.
//
// The input thread's sorted tables are mostly asked for values in ascending
// order, over and over: an up reads the rectangle of every touch window in
// turn and marks each for a notification, once per contact of the report.
// The place right after the one found last is then the answer, and checking
// it costs two comparisons where a search costs one per halving.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

// std::lower_bound(first, last, value, less), found without a search when it
// is `guess` places from `first` (a guess beyond the range is no guess).
template <typename Iterator, typename Value, typename Less>
Iterator lowerBoundFrom(Iterator first, Iterator last, std::size_t guess, const Value& value, Less less) {
    const auto size = static_cast<std::size_t>(std::distance(first, last));
    if (guess <= size) {
        const Iterator at = first + static_cast<std::ptrdiff_t>(guess);
        if ((at == first || less(*(at - 1), value)) && (at == last || !less(*at, value))) {
            return at;
        }
    }
    return std::lower_bound(first, last, value, less);
}
