// Note buttons, the on-screen keyboard and incoming MIDI mirrored on the player.
#include "CEditorFixture.h"

namespace
{
// Two buttons share note 60, so a press on one can be checked lighting the other; the third, on
// 61, is expected to stay untouched while 60 sounds.
const juce::String noteButtons = "<Button x=\"0\" 2=\"10\" 10=\"60\"/>"
                                 "<Button x=\"60\" 2=\"10\" 10=\"60\"/>"
                                 "<Button x=\"120\" 2=\"10\" 10=\"61\"/>"
                                 "<keyboard y=\"60\" width=\"300\" height=\"50\" 4=\"48,72\"/>";
} // namespace

using CQRVGUINotes = CEditorFixture;

TEST_F(CQRVGUINotes, AMomentaryNoteButtonPlaysItsNoteTwiceAndLightsItsKey)
{
    openEditor(noteButtons);
    // Kept outside the lambda so the later message-thread run releases the same button.
    juce::Button* pressed = nullptr;
    CMessageThread::run(
        [&]
        {
            pressed = player().buttons[0];
            // Setting the state imitates a mouse press; the note is expected in the keyboard state
            // and the wasDown mark at once, before any queued message runs.
            pressed->setState(juce::Button::buttonDown);
            EXPECT_TRUE(player().keyboardState.isNoteOn(1, 60));
            EXPECT_TRUE(static_cast<bool>(pressed->getProperties()["wasDown"]));
        });
    // The sibling button is only lit once queued messages run, so the queue is drained before it
    // is checked.
    CMessageThread::flush();
    CMessageThread::run(
        [&]
        {
            EXPECT_EQ(player().buttons[1]->getState(), juce::Button::buttonDown) << "every button of note 60";
            EXPECT_EQ(player().buttons[2]->getState(), juce::Button::buttonNormal);
        });
    render();
    EXPECT_EQ(heldVoices(), 2) << "directly, then through the keyboard's listener";

    CMessageThread::run(
        [&]
        {
            // Going from down to over counts as a release: the note ends and the wasDown mark is
            // cleared here.
            pressed->setState(juce::Button::buttonOver); // the pointer lets go over the button
            EXPECT_FALSE(player().keyboardState.isNoteOn(1, 60));
            EXPECT_FALSE(static_cast<bool>(pressed->getProperties()["wasDown"]));
            pressed->setState(juce::Button::buttonNormal); // nothing more to end
        });
    // Drained again so the sibling's unlit state arrives.
    CMessageThread::flush();
    CMessageThread::run([&] { EXPECT_EQ(player().buttons[1]->getState(), juce::Button::buttonNormal); });
    render();
    EXPECT_EQ(heldVoices(), 0) << "two note-offs end both voices";
}

TEST_F(CQRVGUINotes, DraggingBackOntoAHeldButtonStartsItsNoteAgain)
{
    openEditor(noteButtons);
    CMessageThread::run(
        [&]
        {
            auto* button = player().buttons[2];
            button->setState(juce::Button::buttonDown);
            // Leaving the button while it is held ends its note, so coming back on starts a fresh
            // note rather than resuming the first.
            button->setState(juce::Button::buttonNormal); // dragged off
            button->setState(juce::Button::buttonDown);   // and back on
        });
    render();
    EXPECT_EQ(heldVoices(), 2) << "the first two ended; the second press plays again";
}

TEST_F(CQRVGUINotes, NoteButtonsOutsideMidisNotesAndTogglingButtonsSendNothingHere)
{
    openEditor("<Button 2=\"10\" 10=\"200\"/><Button 2=\"10\" 10=\"64\"/><Button 2=\"10\" 10=\"65\" 3=\"1\"/>"
               "<Button 2=\"11\" 10=\"66\"/>");
    CMessageThread::run(
        [&]
        {
            // The property is overwritten after the editor is built, so this button goes down with
            // 0 there instead of the layout's 64.
            player().buttons[1]->getProperties().set("10", 0);
            for (auto* button : player().buttons)
                button->setState(juce::Button::buttonDown);
        });
    render();
    EXPECT_EQ(activeVoices(), 0);
}

TEST_F(CQRVGUINotes, TheKeyboardPlaysOnlyFromTheMessageThread)
{
    openEditor(noteButtons);
    auto& group = *processor->getInstrument().getGroup(0);
    group.params.trigger = WUDGroupTriggerChannel;
    group.params.triggerChannel = 2;
    CMessageThread::run(
        [&]
        {
            editor->handleNoteOn(&player().keyboardState, 3, 60, 0.5f);
            // Queued directly as a reference: 0.5 on the 0–127 scale is 63.5, and the equal gains
            // checked below show that the keyboard's note lands on 63.
            processor->getInstrument().addMidiEvent(0x90, 2, 62, 63, -1); // what it should have queued
        });
    // This call comes from the test thread rather than the message thread; the count of two voices
    // below shows it plays nothing.
    editor->handleNoteOn(&player().keyboardState, 3, 64, 1.0f); // as from the audio thread
    render();
    ASSERT_EQ(activeVoices(), 2);
    const MVoice* played = nullptr;
    const MVoice* reference = nullptr;
    // Any active voice that is not key 60 becomes the reference; with exactly two active, as
    // asserted above, that is the directly queued key 62.
    for (int i = 0; i < processor->getInstrument().getNumVoices(); ++i)
        if (auto* voice = processor->getInstrument().getVoice(i); voice->isActive())
            (voice->getKey() == 60 ? played : reference) = voice;
    ASSERT_NE(played, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(played->getChannel(), 3);
    EXPECT_EQ(played->getGainLeft(), reference->getGainLeft()) << "velocity 0.5 plays as 63";

    editor->handleNoteOff(&player().keyboardState, 3, 60, 0.0f);
    render();
    EXPECT_EQ(heldVoices(), 2) << "a note-off from another thread is not played either";
    // From the message thread the note-off ends key 60, leaving only the reference sounding.
    CMessageThread::run([&] { editor->handleNoteOff(&player().keyboardState, 3, 60, 0.0f); });
    render();
    EXPECT_EQ(heldVoices(), 1);
}

TEST_F(CQRVGUINotes, IncomingMidiShowsOnKeysButtonsAndKnobsWithoutReachingTheEngineAgain)
{
    openEditor(noteButtons + "<knob 2=\"220\"/><knob 2=\"221\"/><knob 2=\"9\"/><knob 2=\"2\"/>");
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(90)), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(2, 20, 100), 1);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 8192), 2);
    midi.addEvent(juce::MidiMessage::aftertouchChange(1, 60, 50), 3);
    // Snapshot for a byte-wise compare later: mirroring the incoming MIDI must leave every engine
    // parameter untouched.
    const auto paramsBefore = processor->getInstrument().params;
    render(midi);
    ASSERT_EQ(heldVoices(), 1);

    CMessageThread::run(
        [&]
        {
            // Read before the tick so the engine-bound knob is shown to stay where it was.
            const double gainKnobBefore = player().knobs[3]->getValue();
            // Calling the callback with the meter timer's id runs the mirroring tick now instead
            // of waiting for the timer.
            editor->timerCallback(CQRVGUI::meterTimerId);
            EXPECT_TRUE(player().keyboardState.isNoteOn(1, 60));
            EXPECT_EQ(player().buttons[0]->getState(), juce::Button::buttonDown);
            EXPECT_EQ(player().buttons[1]->getState(), juce::Button::buttonDown);
            EXPECT_EQ(player().buttons[2]->getState(), juce::Button::buttonNormal);
            // The controller value 100 shows as 100/127, about 0.787; the centred pitch wheel,
            // 8192 of 16383, is about 0.50003 rather than exactly 0.5, hence the tolerance below.
            EXPECT_DOUBLE_EQ(player().knobs[0]->getValue(), 100.0 / 127.0);
            EXPECT_EQ(player().knobs[1]->getValue(), 0.0);
            EXPECT_NEAR(player().knobs[2]->getValue(), 8192.0 / 16383.0, 1e-6);
            EXPECT_EQ(player().knobs[3]->getValue(), gainKnobBefore);
        });
    // Had the mirror fed the note back into the engine, this render would start a second voice.
    render();
    EXPECT_EQ(heldVoices(), 1) << "the host's note is shown, not played a second time";
    EXPECT_EQ(std::memcmp(&paramsBefore, &processor->getInstrument().params, sizeof paramsBefore), 0);

    juce::MidiBuffer off;
    // A note-on with velocity 0 is the usual MIDI way to send a note-off.
    off.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(0)), 0);
    render(off);
    CMessageThread::run(
        [&]
        {
            editor->timerCallback(CQRVGUI::meterTimerId);
            EXPECT_FALSE(player().keyboardState.isNoteOn(1, 60));
            EXPECT_EQ(player().buttons[0]->getState(), juce::Button::buttonNormal);
        });
    render();
    EXPECT_EQ(heldVoices(), 0);
}

TEST_F(CQRVGUINotes, NothingIsMirroredWhileRenderingOffline)
{
    openEditor(noteButtons);
    // Offline rendering: the engine still plays the note, but the tick below is expected to mirror
    // nothing.
    processor->setNonRealtime(true);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 61, static_cast<juce::uint8>(90)), 0);
    render(midi);
    CMessageThread::run(
        [&]
        {
            editor->timerCallback(CQRVGUI::meterTimerId);
            EXPECT_FALSE(player().keyboardState.isNoteOn(1, 61));
            EXPECT_EQ(player().buttons[2]->getState(), juce::Button::buttonNormal);
        });
    EXPECT_EQ(heldVoices(), 1);
}
