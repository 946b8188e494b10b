// Incoming MIDI mirrored to editors that open, play, mirror and close while a host's audio thread
// renders: the audio thread must never reach an editor or the keyboard state's listeners. Run
// under ThreadSanitizer by scripts/test.
#include "CEditorFixture.h"
#include "HostEditor.h"

#include <atomic>
#include <thread>

using CQRVGUINotesThreads = CEditorFixture;

TEST_F(CQRVGUINotesThreads, MirroringWhileEditorsComeAndGoIsSafe)
{
    openEditor("<Button 2=\"10\" 10=\"60\"/><knob 2=\"201\"/><knob 2=\"9\"/>"
               "<keyboard y=\"60\" width=\"300\" height=\"50\"/>");
    // Read before every block and set only after all 30 rounds, so blocks keep rendering the whole
    // time editors are built and deleted.
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2 * CQRV::outputPairs, blockSize);
            for (int i = 0; !stop; ++i)
            {
                juce::MidiBuffer midi;
                // Keys cycle through 48 to 71, e.g. i = 30 gives 54; each block's note-off at
                // sample 200 ends the note it began at sample 0.
                const int key = 48 + i % 24;
                midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(80)), 0);
                midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, i % 128), 10);
                // The modulo keeps the wheel value within 0 to 16383.
                midi.addEvent(juce::MidiMessage::pitchWheel(1, (i * 97) % 16384), 20);
                midi.addEvent(juce::MidiMessage::noteOff(1, key), 200);
                processor->processBlock(buffer, midi);
            }
        });

    for (int round = 0; round < 30; ++round)
    {
        CMessageThread::run(
            [&]
            {
                // Null at the start and after each deletion, so a fresh editor is built and laid
                // out here.
                if (editor == nullptr)
                {
                    editor.reset(dynamic_cast<CQRVGUI*>(processor->createEditorIfNeeded()));
                    editor->applyInstrumentLayout();
                }
                // A meter tick runs while the first button is held down.
                auto* button = editor->getPlayer()->buttons[0];
                button->setState(juce::Button::buttonDown);
                editor->timerCallback(CQRVGUI::meterTimerId);
                button->setState(juce::Button::buttonNormal);
                editor->getPlayer()->keyboardState.noteOn(1, 64, 0.5f);
                editor->getPlayer()->keyboardState.noteOff(1, 64, 0.0f);
                // Rounds 2, 5, 8 and onward delete the editor: ten of the thirty.
                if (round % 3 == 2)
                    deleteEditorAsHostsDo(editor);
            });
        juce::Thread::sleep(3);
    }
    stop = true;
    // Joined before the final flush, so no block runs after it.
    audio.join();
    CMessageThread::flush();
}
