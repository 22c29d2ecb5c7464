// A block from the process heap, released when the owner goes out of scope.
// The library's per-message and per-query buffers come from here so that a
// failed allocation is an ordinary result, not an exception.
#pragma once

#include "platform/os.h"

#include <cstddef>

class CQXHeapBuffer {
public:
    explicit CQXHeapBuffer(std::size_t bytes) : block(os::heapAlloc(bytes)) {}
    ~CQXHeapBuffer() {
        if (block != nullptr) {
            os::heapFree(block);
        }
    }
    CQXHeapBuffer(const CQXHeapBuffer&) = delete;
    CQXHeapBuffer& operator=(const CQXHeapBuffer&) = delete;

    explicit operator bool() const { return block != nullptr; }
    void* get() const { return block; }
    template <typename T>
    T* as() const {
        return static_cast<T*>(block);
    }

private:
    void* block;
};

// A block from the process heap that is kept from one use to the next and
// grows only when a use needs more: the input thread reads every raw-input
// message into one, so that a steady stream of reports costs no heap call.
class CQXReusedHeapBuffer {
public:
    CQXReusedHeapBuffer() = default;
    ~CQXReusedHeapBuffer() { release(); }
    CQXReusedHeapBuffer(const CQXReusedHeapBuffer&) = delete;
    CQXReusedHeapBuffer& operator=(const CQXReusedHeapBuffer&) = delete;

    // At least `bytes` bytes (one at the least, so that an empty read still
    // has a block to name); false, with nothing held, when the heap refuses.
    // What the block held before is not kept.
    bool reserve(std::size_t bytes) {
        const std::size_t wanted = bytes != 0 ? bytes : 1;
        if (block != nullptr && wanted <= held) {
            return true;
        }
        release();
        block = os::heapAlloc(wanted);
        held = block != nullptr ? wanted : 0;
        return block != nullptr;
    }
    void release() {
        if (block != nullptr) {
            os::heapFree(block);
            block = nullptr;
            held = 0;
        }
    }
    void* get() const { return block; }
    template <typename T>
    T* as() const {
        return static_cast<T*>(block);
    }

private:
    void* block = nullptr;
    std::size_t held = 0;
};
