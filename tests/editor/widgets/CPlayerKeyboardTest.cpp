/*
 * Checks CPlayerKeyboard: note names only on C keys while names are shown, and clamping of the key
 * range and MIDI channel a layout gives before they reach the framework keyboard.
 */
#include "CPlayerKeyboard.h"
#include "CMessageThread.h"

#include <gtest/gtest.h>

// Note 60 is named C3, so the numbering puts note 0 at C-2. Keys other than C get no text, and
// switching names off empties all 128.
TEST(CPlayerKeyboard, NamesOnlyItsCKeysAndOnlyWhenAsked)
{
    CMessageThread::run(
        []
        {
            juce::MidiKeyboardState state;
            CPlayerKeyboard keyboard(state);
            EXPECT_EQ(keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);
            EXPECT_TRUE(keyboard.getShowNoteNames());
            EXPECT_EQ(keyboard.getWhiteNoteText(60), "C3");
            EXPECT_EQ(keyboard.getWhiteNoteText(36), "C1");
            EXPECT_EQ(keyboard.getWhiteNoteText(0), "C-2");
            EXPECT_EQ(keyboard.getWhiteNoteText(62), "");
            EXPECT_EQ(keyboard.getWhiteNoteText(65), "");
            keyboard.setShowNoteNames(false);
            for (int note = 0; note < 128; ++note)
                EXPECT_EQ(keyboard.getWhiteNoteText(note), "") << note;
        });
}

// Ranges are put in order and clamped to 0 to 127: 95..36 becomes 36..95, and -10..200 becomes
// 0..127. The lowest visible key stays inside the result, and channels are clamped to 1 to 16, so
// 0 gives 1 and 20 gives 16.
TEST(CPlayerKeyboard, LayoutRangesAndChannelsAreLimitedBeforeTheFrameworkSeesThem)
{
    struct RangeCase
    {
        int lowest;
        int highest;
        int start;
        int end;
    };
    const RangeCase ranges[] = {{36, 95, 36, 95}, {-10, 200, 0, 127}, {95, 36, 36, 95}, {60, 0, 0, 60}};
    struct ChannelCase
    {
        int given;
        int channel;
    };
    const ChannelCase channels[] = {{0, 1}, {20, 16}, {-3, 1}, {7, 7}};
    CMessageThread::run(
        [&]
        {
            juce::MidiKeyboardState state;
            for (const auto& c : ranges)
            {
                CPlayerKeyboard keyboard(state);
                keyboard.setSize(574, 60);
                keyboard.setAvailableRange(c.lowest, c.highest);
                EXPECT_EQ(keyboard.getRangeStart(), c.start) << c.lowest << "," << c.highest;
                EXPECT_EQ(keyboard.getRangeEnd(), c.end) << c.lowest << "," << c.highest;
                EXPECT_GE(keyboard.getLowestVisibleKey(), c.start);
                EXPECT_LE(keyboard.getLowestVisibleKey(), c.end);
            }
            for (const auto& c : channels)
            {
                CPlayerKeyboard keyboard(state);
                keyboard.setMidiChannel(c.given);
                EXPECT_EQ(keyboard.getMidiChannel(), c.channel) << c.given;
            }
        });
}
