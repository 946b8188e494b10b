// The player's on-screen keyboard: a horizontal keyboard on the player's shared keyboard state
// whose C keys may carry their note names.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class CPlayerKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit CPlayerKeyboard(juce::MidiKeyboardState& state);
    ~CPlayerKeyboard() override;

    void setShowNoteNames(bool show);
    bool getShowNoteNames() const { return showNoteNames; }

    // Layouts may give any numbers: these limit them before the framework's versions see them
    // (which assert on values outside 0..127 and 1..16). A range given high to low is turned round.
    void setAvailableRange(int lowestNote, int highestNote);
    void setMidiChannel(int channel);

    juce::String getWhiteNoteText(int midiNoteNumber) override;

private:
    bool showNoteNames = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPlayerKeyboard)
};
