// Where a value goes in an ascending range, trying a guessed place first.
//
// The input thread's sorted tables are mostly asked for values in ascending
// order, over and over: an up reads the rectangle of every touch window in
// turn and marks each for a notification, once per contact of the report.
// The place right after the one found last is then the answer, and checking
// it costs two comparisons where a search costs one per halving. Or the
// same value comes again: each contact of a down asks for the rectangle of
// the window under it twice (touches, then gestures), and the contacts of a
// report mostly lie over one window, marked once per record; then the place
// found last is the answer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

// std::lower_bound(first, last, value, less), found without a search when it
// is `guess` places from `first` or the place before that (a guess beyond
// the range is no guess).
template <typename Iterator, typename Value, typename Less>
Iterator lowerBoundFrom(Iterator first, Iterator last, std::size_t guess, const Value& value, Less less) {
    const auto size = static_cast<std::size_t>(std::distance(first, last));
    if (guess <= size) {
        const Iterator at = first + static_cast<std::ptrdiff_t>(guess);
        if (at == last || !less(*at, value)) {
            if (at == first || less(*(at - 1), value)) {
                return at;
            }
            // Not below the value before `at` either: the place before is
            // the answer when the one before it is below the value.
            const Iterator before = at - 1;
            if (before == first || less(*(before - 1), value)) {
                return before;
            }
        }
    }
    return std::lower_bound(first, last, value, less);
}
