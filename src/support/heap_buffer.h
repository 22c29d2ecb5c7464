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
