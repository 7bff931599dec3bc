#ifndef TESTTIMEOUTS_H
#define TESTTIMEOUTS_H

// Included into every test before its own code. A wait for what another
// socket, timer or process delivers ends as soon as it comes; its time-out
// only says when to give up. The suites' figures were chosen on a quiet
// machine: here every QTRY_* time-out (the 5 s default included), every
// QTest::qWaitFor time-out and every time-out passed through testTimeout()
// is stretched, more in a sanitizer build, so that a loaded machine gives up
// only on what never comes. A passing wait costs no more for it.

#include <QtCore/qtestsupport_core.h>
#include <QtTest/qtestcase.h>

#ifndef KELC_TEST_TIMEOUT_FACTOR
#define KELC_TEST_TIMEOUT_FACTOR 3
#endif

namespace kelctest {

// A time-out stretched already: the waits below take it as it is, so that
// a wait given testTimeout(ms) is not stretched twice.
struct StretchedTimeout
{
    int milliseconds;
    constexpr operator int() const { return milliseconds; }
};

constexpr StretchedTimeout testTimeout(int milliseconds)
{
    return {milliseconds * KELC_TEST_TIMEOUT_FACTOR};
}

constexpr int stretched(int milliseconds)
{
    return milliseconds * KELC_TEST_TIMEOUT_FACTOR;
}

constexpr int stretched(StretchedTimeout timeout)
{
    return timeout.milliseconds;
}

} // namespace kelctest

namespace QTest {

// QTest::qWaitFor with its time-out stretched as QTRY_* are; the tests call
// it by its usual name (see the macro below).
template<typename Functor, typename Timeout = int>
Q_REQUIRED_RESULT static bool kelcStretchedWaitFor(Functor predicate, Timeout timeout = 5000)
{
    return qWaitFor(predicate, kelctest::stretched(timeout));
}

} // namespace QTest

#define qWaitFor kelcStretchedWaitFor

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    const int qt_test_step = (timeout) < 350 ? (timeout) / 7 + 1 : 50; \
    const int qt_test_timeoutValue = kelctest::stretched(timeout); \
    { QTRY_LOOP_IMPL((expr), qt_test_timeoutValue, qt_test_step); } \
    QTRY_TIMEOUT_DEBUG_IMPL((expr), qt_test_timeoutValue, qt_test_step)

#endif // TESTTIMEOUTS_H
