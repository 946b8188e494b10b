// A processor whose instrument plays a one-second zone on every key, and its editor showing a
// layout of the test's own; widgets are driven on the message thread, blocks rendered on the
// test's thread as a host's audio thread would.
#pragma once

#include "CMessageThread.h"
#include "CPlayerGUI.h"
#include "CQRV.h"
#include "CQRVGUI.h"
#include "HostEditor.h"
#include "MGroup.h"
#include "MVoice.h"
#include "TestZones.h"

#include <gtest/gtest.h>

class CEditorFixture : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        processor = makeProcessor();
        auto& instrument = processor->getInstrument();
        prepareTestInstrument(instrument);
        instrument.getGroup(0)->addZone(
            zones.make(instrument, 44100, 2, [](std::int64_t, int) { return 0.5f; }));
        processor->prepareToPlay(44100.0, blockSize);
    }

    void TearDown() override
    {
        CMessageThread::run([this] { deleteEditorAsHostsDo(editor); });
        processor.reset();
    }

    // Opens the editor on a layout (the text inside the root element) and builds its player.
    void openEditor(const juce::String& widgets)
    {
        processor->getInstrument().layoutXml =
            ("<player width=\"300\" height=\"120\">" + widgets + "</player>").toStdString();
        CMessageThread::run(
            [this]
            {
                editor.reset(dynamic_cast<CQRVGUI*>(processor->createEditorIfNeeded()));
                editor->applyInstrumentLayout();
            });
        ASSERT_NE(editor, nullptr);
    }

    CPlayerGUI& player() { return *editor->getPlayer(); }

    void render(const juce::MidiBuffer& midi = {}, int blocks = 1)
    {
        juce::AudioBuffer<float> buffer(2 * CQRV::outputPairs, blockSize);
        for (int i = 0; i < blocks; ++i)
        {
            auto events = i == 0 ? midi : juce::MidiBuffer();
            processor->processBlock(buffer, events);
        }
    }

    int activeVoices() { return processor->getInstrument().getNumActiveVoices(); }

    // Voices still sounding their note, not yet released.
    int heldVoices()
    {
        int held = 0;
        for (int i = 0; i < processor->getInstrument().getNumVoices(); ++i)
            if (auto* voice = processor->getInstrument().getVoice(i);
                voice->isActive() && !voice->isReleasing())
                ++held;
        return held;
    }

    TestZoneFactory zones;
    CProcessorHandle processor;
    std::unique_ptr<CQRVGUI> editor;
};
