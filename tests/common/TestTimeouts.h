#ifndef TESTTIMEOUTS_H
#define TESTTIMEOUTS_H

// Included into every test before its own code. A wait for what another
// socket, timer or process delivers ends as soon as it comes; its time-out
// only says when to give up. The suites' figures were chosen on a quiet
// machine: here every QTRY_* time-out (the 5 s default included) and every
// time-out passed through testTimeout() is stretched, more in a sanitizer
// build, so that a loaded machine gives up only on what never comes. A
// passing wait costs no more for it.

#include <QtTest/qtestcase.h>

#ifndef KELC_TEST_TIMEOUT_FACTOR
#define KELC_TEST_TIMEOUT_FACTOR 3
#endif

namespace kelctest {

constexpr int testTimeout(int milliseconds)
{
    return milliseconds * KELC_TEST_TIMEOUT_FACTOR;
}

} // namespace kelctest

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    const int qt_test_step = (timeout) < 350 ? (timeout) / 7 + 1 : 50; \
    const int qt_test_timeoutValue = kelctest::testTimeout(timeout); \
    { QTRY_LOOP_IMPL((expr), qt_test_timeoutValue, qt_test_step); } \
    QTRY_TIMEOUT_DEBUG_IMPL((expr), qt_test_timeoutValue, qt_test_step)

#endif // TESTTIMEOUTS_H
