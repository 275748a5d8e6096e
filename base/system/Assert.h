#pragma once

// Checks of what must stay true inside the engine: an index inside its array, a count that never goes below zero, a
// stack popped no further than it was pushed. A failed check is a bug of the calling code, never bad input (bad input
// is reported and survived through ReportUnder); left unchecked it would corrupt memory without a trace.
//
// The checks are on where the build defines DROVMARK_ASSERTS to 1 (Debug and sanitizer builds unless set by hand;
// see the root CMakeLists.txt). There a failure reports the file, the line and the expression through the host's
// report sink and aborts. Elsewhere the condition is compiled but never evaluated, so it must have no effect the
// program relies on.

#ifndef DROVMARK_ASSERTS
#define DROVMARK_ASSERTS 0
#endif

// Whether this build checks; tests of the checks skip themselves where it is false.
constexpr bool kAssertsEnabled = DROVMARK_ASSERTS != 0;

// Reports "file:line: assertion failed: expression" (and ": message" when there is one), then aborts. A check that
// fails while that report is being made aborts at once.
[[noreturn]] void AssertFailed(const char* file, int line, const char* expression, const char* message);

#if DROVMARK_ASSERTS
#define DROVMARK_ASSERT(condition)                                                                                     \
    (static_cast<bool>(condition) ? static_cast<void>(0) : AssertFailed(__FILE__, __LINE__, #condition, nullptr))
#define DROVMARK_ASSERT_MSG(condition, message)                                                                        \
    (static_cast<bool>(condition) ? static_cast<void>(0) : AssertFailed(__FILE__, __LINE__, #condition, message))
#else
// sizeof keeps the condition compiled (and its names used) without evaluating it.
#define DROVMARK_ASSERT(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#define DROVMARK_ASSERT_MSG(condition, message) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif
