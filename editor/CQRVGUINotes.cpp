// Notes from the on-screen keyboard and note buttons into the engine, and incoming MIDI mirrored
// on the player's keyboard, note buttons and knobs.
//
// The audio thread only queues incoming MIDI in the processor's mirror; the meter timer drains it
// here. So the keyboard state, its listeners and every widget are touched on the message thread
// alone, and nothing on the audio thread holds a pointer to the editor.
#include "CControlBinding.h"
#include "CNoteButtonMessage.h"
#include "CPlayerGUI.h"
#include "CQRV.h"
#include "CQRVGUI.h"
#include "MMidiEvent.h"

namespace
{
const juce::Identifier noteProperty("10");
const juce::Identifier wasDownProperty("wasDown");
// A note button's name while the editor sets its state from incoming MIDI: it then sends nothing.
const juce::String reflectingName("reflecting");

constexpr int noteButtonId = 10;
constexpr int pitchBendKnobId = 9;
constexpr int firstControllerKnobId = 200;
constexpr float velocityScale = 127.0f;
constexpr double controllerScale = 127.0;
constexpr float pitchBendScale = 16383.0f;
// Messages drained from the mirror per pass.
constexpr int drainChunk = 64;

int noteOf(const juce::Button& button)
{
    return static_cast<int>(button.getProperties()[noteProperty]);
}
} // namespace

void CQRVGUI::connectKeyboard()
{
    auto& keyboardState = audioProcessor.getMidiMirror().getKeyboardState();
    // Notes that ended while no editor mirrored them would stay lit.
    keyboardState.reset();
    keyboardState.addListener(this);
}

void CQRVGUI::disconnectKeyboard()
{
    audioProcessor.getMidiMirror().getKeyboardState().removeListener(this);
}

void CQRVGUI::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (!juce::MessageManager::existsAndIsCurrentThread() || reflectingKeyboard)
        return;
    audioProcessor.getInstrument().addMidiEvent(WUDMidiNoteOn, (midiChannel - 1) & 15, midiNoteNumber,
                                                static_cast<int>(velocity * velocityScale), -1);
}

void CQRVGUI::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    if (!juce::MessageManager::existsAndIsCurrentThread() || reflectingKeyboard)
        return;
    audioProcessor.getInstrument().addMidiEvent(WUDMidiNoteOff, (midiChannel - 1) & 15, midiNoteNumber, 0,
                                                -1);
}

void CQRVGUI::buttonStateChanged(juce::Button* button)
{
    if (button == nullptr || CControlBinding::controlIdOf(*button) != noteButtonId)
        return;
    const int note = noteOf(*button);
    if (note < 1 || note > 127 || button->getClickingTogglesState() || button->getName() == reflectingName)
        return;
    const bool down = button->getState() == juce::Button::buttonDown;
    if (down || static_cast<bool>(button->getProperties()[wasDownProperty]))
        playButtonNote(*button, note, down);
}

void CQRVGUI::playButtonNote(juce::Button& button, int note, bool on)
{
    const auto message = on ? juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(noteButtonVelocity))
                            : juce::MidiMessage::noteOff(1, note, static_cast<juce::uint8>(0));
    audioProcessor.getInstrument().addMidiEvent(on ? WUDMidiNoteOn : WUDMidiNoteOff, 0, note,
                                                on ? noteButtonVelocity : 0, -1);
    // Lights the key on the layout's keyboards; the keyboard listener queues the note once more.
    if (playerGUI != nullptr)
        playerGUI->keyboardState.processNextMidiEvent(message);
    button.getProperties().set(wasDownProperty, on);
    postNoteButtonMessage(message);
}

void CQRVGUI::postNoteButtonMessage(const juce::MidiMessage& message)
{
    postMessage(new CNoteButtonMessage(message));
}

void CQRVGUI::handleMessage(const juce::Message& message)
{
    if (const auto* note = dynamic_cast<const CNoteButtonMessage*>(&message))
        reflectMidi(note->midiMessage);
}

void CQRVGUI::drainMidiMirror()
{
    auto& mirror = audioProcessor.getMidiMirror();
    juce::MidiMessage messages[drainChunk];
    for (;;)
    {
        const int count = mirror.pop(messages, drainChunk);
        for (int i = 0; i < count; ++i)
        {
            // The host's notes light the keyboard without being played again.
            reflectingKeyboard = true;
            mirror.getKeyboardState().processNextMidiEvent(messages[i]);
            reflectingKeyboard = false;
            reflectMidi(messages[i]);
        }
        if (count < drainChunk)
            break;
    }
}

void CQRVGUI::reflectMidi(const juce::MidiMessage& message)
{
    if (playerGUI == nullptr)
        return;
    const auto* bytes = message.getRawData();
    const int size = message.getRawDataSize();
    if (size < 1)
        return;
    const int type = bytes[0] & 0xf0;
    const int data1 = size > 1 ? bytes[1] : 0;
    const int data2 = size > 2 ? bytes[2] : 0;

    if (type == WUDMidiNoteOn || type == WUDMidiNoteOff)
        for (auto* button : playerGUI->buttons)
        {
            if (CControlBinding::controlIdOf(*button) != noteButtonId || noteOf(*button) != data1)
                continue;
            const auto name = button->getName();
            button->setName(reflectingName);
            button->setState(type == WUDMidiNoteOn && data2 > 0 ? juce::Button::buttonDown
                                                                : juce::Button::buttonNormal);
            button->setName(name);
        }

    for (auto* knob : playerGUI->knobs)
    {
        const int id = static_cast<int>(knob->getProperties()["2"]);
        if (id >= firstControllerKnobId && type == WUDMidiController)
        {
            if (id == data1 + firstControllerKnobId)
                knob->setValue(data2 / controllerScale, juce::dontSendNotification);
        }
        else if (type == WUDMidiPitchBend && CControlBinding::controlIdOf(*knob) == pitchBendKnobId)
            knob->setValue(static_cast<float>(data2 * 128 + data1) / pitchBendScale,
                           juce::dontSendNotification);
    }
}
