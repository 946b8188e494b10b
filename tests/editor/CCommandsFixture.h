// A processor on a library of the test's own with its editor open, for the editor's commands,
// both made and driven on the test program's message thread as a host would; the test thread
// plays the audio thread.
#pragma once

#include "CMessageThread.h"
#include "CPlayerGUI.h"
#include "CQRV.h"
#include "CQRVGUI.h"
#include "TestTempFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class CCommandsFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    void TearDown() override;

    // An instrument file at `relativePath` below the library folder (folders made as needed):
    // `groups` groups of one looped saw zone over the whole keyboard, group g playing into output
    // bus g, switched by hand only and only the first active, and the fixture's layout. Returns
    // its full path.
    std::string addInstrument(const std::string& relativePath, const std::string& name, int groups = 3);
    // Scans the library folder and waits for the first instrument to load.
    void scanLibrary();
    // Opens the editor and, unless told otherwise, waits until it has built its player.
    void openEditor(bool waitForPlayer = true);
    void closeEditor();
    // Waits until no load or restore is queued or running and the message thread has caught up.
    bool waitUntilIdle(int timeoutMs = 10000);

    // The first button whose control id (property "2") equals the value.
    juce::Button* button(const juce::var& id);
    // Clicks as the user does: the click arrives on the message thread, which is then flushed.
    void click(juce::Button& target);

    // Renders one block of the first output pair (channel 0 left, 1 right) with the MIDI given.
    juce::AudioBuffer<float> renderBlock(const juce::MidiBuffer& midi = {});
    // Renders `blocks` blocks and returns the peak of channel `channel` over the last of them.
    float peakAfter(int blocks, int channel = 0);

    MInstrument& instrument() { return processor->getInstrument(); }

    std::string layout = defaultTestLayout();
    TestTempFolder folder;
    CProcessorHandle processor = makeProcessor();
    CQRVGUI* editor = nullptr;

    // Labels for the instrument (1) and group (2) menus, and one button per command the tests
    // need; every button is a text button without an image.
    static std::string defaultTestLayout();
};
