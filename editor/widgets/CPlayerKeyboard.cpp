/*
 * Wraps the framework's horizontal keyboard, limiting the note range and channel that layouts
 * give, and names C keys when note names are on.
 */
#include "CPlayerKeyboard.h"

namespace
{
constexpr int highestMidiNote = 127;
constexpr int highestMidiChannel = 16;
} // namespace

CPlayerKeyboard::CPlayerKeyboard(juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent(state, juce::MidiKeyboardComponent::horizontalKeyboard)
{
}

CPlayerKeyboard::~CPlayerKeyboard() = default;

void CPlayerKeyboard::setShowNoteNames(bool show)
{
    showNoteNames = show;
    repaint();
}

void CPlayerKeyboard::setAvailableRange(int lowestNote, int highestNote)
{
    // For example, (130, -5) becomes (127, 0) and is then swapped to 0..127.
    lowestNote = juce::jlimit(0, highestMidiNote, lowestNote);
    highestNote = juce::jlimit(0, highestMidiNote, highestNote);
    if (lowestNote > highestNote)
        std::swap(lowestNote, highestNote);
    juce::MidiKeyboardComponent::setAvailableRange(lowestNote, highestNote);
}

void CPlayerKeyboard::setMidiChannel(int channel)
{
    juce::MidiKeyboardComponent::setMidiChannel(juce::jlimit(1, highestMidiChannel, channel));
}

juce::String CPlayerKeyboard::getWhiteNoteText(int midiNoteNumber)
{
    // Only multiples of 12 are C keys: note 60 gets a name, while 62 gets empty text.
    if (!showNoteNames || midiNoteNumber % 12 != 0)
        return {};
    // The name carries sharps and an octave number counted from the keyboard's middle-C octave.
    return juce::MidiMessage::getMidiNoteName(midiNoteNumber, true, true, getOctaveForMiddleC());
}
