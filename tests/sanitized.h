// Whether this test program was built under the address or the thread
// sanitizer, for the tests whose figures or run time depend on it.
#pragma once

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define QXTEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define QXTEST_SANITIZED 1
#endif
#endif
#ifndef QXTEST_SANITIZED
#define QXTEST_SANITIZED 0
#endif

namespace qxtest {

// A sanitized build runs each cycle of a long test many times slower, and
// its allocator keeps freed memory aside for a while.
constexpr bool sanitized = QXTEST_SANITIZED != 0;

}  // namespace qxtest
