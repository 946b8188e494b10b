#include "CMessageThread.h"
#include "QRVImages.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

TEST(BuiltInImages, Sizes)
{
    CMessageThread::run(
        []
        {
            const auto background = juce::ImageFileFormat::loadFrom(QRVImages::defaultBackgroundPng,
                                                                    QRVImages::defaultBackgroundPngSize);
            EXPECT_EQ(background.getBounds(), juce::Rectangle<int>(0, 0, 593, 242));
        });
}
