/*
 * Tests WUDMilliseconds, which never goes backward, and WUDSetClockSource, whose function replaces
 * the clock until nullptr restores it.
 */
#include "WUDClock.h"

#include <gtest/gtest.h>

namespace
{
double fixedTime()
{
    return 1234.5;
}
} // namespace

TEST(WUDClock, IsMonotonicInMilliseconds)
{
    const double first = WUDMilliseconds();
    double last = first;
    for (int i = 0; i < 1000; ++i)
    {
        const double now = WUDMilliseconds();
        EXPECT_GE(now, last);
        last = now;
    }
    // A thousand readings must span less than a second.
    EXPECT_LT(last - first, 1000.0);
}

TEST(WUDClock, SourceCanBeReplacedAndRestored)
{
    WUDSetClockSource(&fixedTime);
    EXPECT_EQ(WUDMilliseconds(), 1234.5);
    WUDSetClockSource(nullptr);
    EXPECT_NE(WUDMilliseconds(), 1234.5);
}
