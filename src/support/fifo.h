// A first-in first-out queue of plain records that keeps its storage.
//
// The client queues are filled on the input thread for every report and
// emptied by the clients; a std::deque frees and allocates blocks as records
// come and go, so a steady stream of touches would allocate for ever. Here
// the records sit in one vector read from a moving front: taking records
// only moves the front, and the storage is reused once the queue has grown
// to what the stream needs. A queue that has grown far beyond that (a client
// that stopped fetching for a while) gives the excess back when it empties,
// keeping a small reserve, so that one long stall does not pin its peak for
// the rest of the window's life.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

template <typename T>
class TQXFifo {
    static_assert(std::is_trivially_copyable<T>::value, "records are plain values");

public:
    // Storage in records that an emptied queue keeps: enough for the records
    // a client fetching at its frame rate finds between two fetches.
    static constexpr std::size_t keptCapacity = 256;

    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    // Throws std::bad_alloc when the queue must grow and cannot; the queue
    // is then unchanged.
    void push_back(const T& record) {
        const T copy = record;  // `record` may lie in the storage that append moves
        append() = copy;
    }

    // As push_back, for a record written in place: the new record is
    // value-initialised and returned, to be filled before the queue is read.
    T& append() {
        // Taken records are squeezed out before the storage grows, once they
        // make up at least half of it; so a queue read as fast as it is
        // filled never grows, and squeezing costs O(1) per record.
        if (items.size() == items.capacity() && front != 0 && front * 2 >= items.size()) {
            squeeze();
        }
        T& record = items.emplace_back();
        if (size() > peak) {
            peak = size();
        }
        return record;
    }

    std::size_t size() const noexcept { return items.size() - front; }
    // Records the storage holds, taken ones included.
    std::size_t capacity() const noexcept { return items.capacity(); }
    bool empty() const noexcept { return size() == 0; }
    const T& operator[](std::size_t i) const noexcept { return items[front + i]; }
    const_iterator begin() const noexcept { return items.begin() + static_cast<std::ptrdiff_t>(front); }
    const_iterator end() const noexcept { return items.end(); }

    // Removes the n oldest records (n at most size()).
    void popFront(std::size_t n) noexcept {
        front += n;
        if (front == items.size()) {
            clear();
        }
    }

    // Empty, with at most keptCapacity records of storage kept.
    void clear() noexcept {
        items.clear();
        front = 0;
        if (items.capacity() > keptCapacity) {
            giveBack(keptCapacity);
        }
    }

    // The same for a caller that tells the time (`now`, the system's tick
    // count): an emptied queue keeps the storage of the most it held in
    // about the last second, at least keptCapacity. A client that takes
    // every 16 reports of a 60-finger panel then finds room for its next
    // 16 without the queue growing again; the storage a stall made is given
    // back once the stall is a second or two old.
    void popFront(std::size_t n, std::uint32_t now) noexcept {
        front += n;
        if (front == items.size()) {
            clear(now);
        }
    }
    void clear(std::uint32_t now) noexcept {
        items.clear();
        front = 0;
        // Tick differences are taken modulo 2^32, so a wrap starts no span.
        if (now - spanStart >= spanMs) {
            previousPeak = peak;
            peak = 0;
            spanStart = now;
        }
        const std::size_t kept = std::max({keptCapacity, peak, previousPeak});
        if (items.capacity() > kept) {
            giveBack(kept);
        }
    }

private:
    // Frees the storage and takes `kept` records of it anew; without memory
    // for them the queue is left with none, and its next record allocates.
    void giveBack(std::size_t kept) noexcept {
        std::vector<T>().swap(items);
        try {
            items.reserve(kept);
        } catch (...) {
        }
    }

    static constexpr std::uint32_t spanMs = 1000;

    void squeeze() noexcept {
        std::copy(items.begin() + static_cast<std::ptrdiff_t>(front), items.end(), items.begin());
        items.resize(items.size() - front);
        front = 0;
    }

    std::vector<T> items;
    std::size_t front = 0;
    // The most records held since spanStart, and in the span before it.
    std::size_t peak = 0;
    std::size_t previousPeak = 0;
    std::uint32_t spanStart = 0;
};
