/*
 * Checks LinearSmoother's ramps. After reset(n), a new target is reached in exactly n calls to
 * next along a straight line and then held. A repeated target keeps the countdown, while a new one
 * restarts the full length from the value already reached.
 */
#include "LinearSmoother.h"

#include <gtest/gtest.h>

TEST(LinearSmoother, LandsExactlyOnTheTargetAfterItsSteps)
{
    const struct
    {
        int steps;
        float from, to;
    } cases[] = {{441, 0.0f, 1.0f}, {480, 0.5f, 0.1f}, {1, 0.2f, 0.7f}, {3, 1.0f, 0.0f}, {441, 0.0f, 0.9f}};
    for (const auto& c : cases)
    {
        LinearSmoother s;
        s.setTarget(c.from); // no ramp length: jumps
        EXPECT_EQ(s.getCurrent(), c.from);
        s.reset(c.steps);
        s.setTarget(c.to);
        // Steps 1 to n-1 lie on the straight line and never on the target. For example, with 441
        // steps from 0 to 1, step 220 is about 0.4989.
        for (int i = 1; i < c.steps; ++i)
        {
            const float v = s.next();
            ASSERT_NE(v, c.to) << c.steps << " step " << i;
            ASSERT_NEAR(v, c.from + (c.to - c.from) * i / c.steps, 1e-5f);
        }
        EXPECT_EQ(s.next(), c.to);
        EXPECT_EQ(s.next(), c.to);
        EXPECT_EQ(s.getCountdown(), 0);
    }
}

TEST(LinearSmoother, SameTargetKeepsTheRampAndANewOneStartsFromTheValueReached)
{
    LinearSmoother s;
    s.reset(10);
    s.setTarget(1.0f);
    for (int i = 0; i < 4; ++i)
        s.next();
    s.setTarget(1.0f);
    // Four of the ten steps are taken, so six remain: setting the same target again does not
    // restart the ramp.
    EXPECT_EQ(s.getCountdown(), 6);
    const float reached = s.getCurrent();
    s.setTarget(0.0f);
    EXPECT_EQ(s.getCountdown(), 10);
    // The new ramp runs from the value reached down to 0 over 10 steps, so its first step removes
    // a tenth of that value.
    EXPECT_NEAR(s.next(), reached * 0.9f, 1e-6f);

    s.reset(0); // ends the ramp at its target; later targets jump
    EXPECT_EQ(s.getCurrent(), 0.0f);
    s.setTarget(0.25f);
    EXPECT_EQ(s.next(), 0.25f);
}
