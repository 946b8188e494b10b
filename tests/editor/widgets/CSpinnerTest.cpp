/*
 * Draws a CSpinner into snapshots and drives it by hand to check three things: its twelve petals,
 * the single moving petal, and a timer tied to visibility. Each test runs its body on the message
 * thread through CMessageThread::run, because the component is built, sized and painted there.
 */
#include "CSpinner.h"
#include "CMessageThread.h"
#include "WidgetTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(CSpinner, DrawsTwelveFaintPetalsThirtyDegreesApart)
{
    CMessageThread::run(
        []
        {
            CSpinner spinner;
            spinner.setSize(200, 200);
            const auto image = snapshotOf(spinner);
            // There are thirteen positions: position 0 plus the twelve that the moving petal
            // visits, as the second test shows.
            EXPECT_EQ(spinner.getNumPositions(), 13);
            // The petals turn about (100, 200 - h - h / 1.1) with h = 200 / 3.8, and reach from h / 1.1
            // to h / 1.1 + h below it when upright.
            const float h = 200.0f / 3.8f;
            const float pivotY = 200.0f - h - h / 1.1f;
            // The sample point is halfway along an upright petal. With h about 52.6, pivotY is
            // about 99.5 and middle about 74.2, so petal 0 is read near (100, 174).
            const float middle = h / 1.1f + h * 0.5f;
            const auto alphaAt = [&](float degrees)
            {
                const float angle = juce::degreesToRadians(degrees);
                // Raising the angle moves the point clockwise around the pivot on screen. At 90
                // degrees, x is about 100 - 74 = 26 and y is the pivot's own.
                const int x = juce::roundToInt(100.0f - middle * std::sin(angle));
                const int y = juce::roundToInt(pivotY + middle * std::cos(angle));
                return image.getPixelAt(x, y).getAlpha();
            };
            for (int petal = 0; petal < 12; ++petal)
            {
                EXPECT_NEAR(alphaAt(30.0f * static_cast<float>(petal)), 0x4c, 3) << "petal " << petal;
                // Halfway between two petals, 15 degrees from each, nothing is drawn.
                EXPECT_EQ(alphaAt(30.0f * static_cast<float>(petal) + 15.0f), 0)
                    << "gap after petal " << petal;
            }
            // Red equal to blue at petal 0's midpoint shows that the petal is grey rather than
            // tinted.
            const auto grey = image.getPixelAt(100, juce::roundToInt(pivotY + middle));
            EXPECT_NEAR(grey.getRed(), 0x55, 2);
            EXPECT_EQ(grey.getRed(), grey.getBlue());
        });
}

TEST(CSpinner, TheMovingPetalVisitsPositionsOneToTwelve)
{
    CMessageThread::run(
        []
        {
            CSpinner spinner;
            spinner.setSize(50, 50);
            EXPECT_EQ(spinner.getCurrentPetal(), 0);
            for (int step = 1; step <= 12; ++step)
            {
                spinner.step();
                EXPECT_EQ(spinner.getCurrentPetal(), step);
                EXPECT_EQ(spinner.getNumChildComponents(), 0) << "each petal is handed to the fade at once";
            }
            spinner.step();
            EXPECT_EQ(spinner.getCurrentPetal(), 1) << "never position 0 again";
        });
}

TEST(CSpinner, ItsTimerFollowsItsVisibility)
{
    CMessageThread::run(
        []
        {
            CSpinner spinner;
            EXPECT_FALSE(spinner.isStepping());
            spinner.setVisible(true);
            EXPECT_TRUE(spinner.isStepping());
            EXPECT_EQ(spinner.getStepInterval(), 75);
            spinner.setVisible(false);
            EXPECT_FALSE(spinner.isStepping());
            spinner.step();
            const int position = spinner.getCurrentPetal();
            spinner.setVisible(true);
            EXPECT_TRUE(spinner.isStepping());
            EXPECT_EQ(spinner.getCurrentPetal(), position) << "steps go on from where they stopped";
        });
}
