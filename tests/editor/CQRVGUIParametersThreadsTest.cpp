// Host parameter changes applied on the audio thread, as the framework's VST3 wrapper applies
// those that come with a block, while the message thread refreshes an open editor, edits through
// its widgets and saves the state: the settings records and what derives from them cross threads
// whole. Run under ThreadSanitizer by scripts/test.
#include "CEditorFixture.h"
#include "CQRVStateBlock.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
constexpr int groups = 3;
constexpr int rounds = 150;
constexpr int blocksWhileEditing = 150;

// Knobs and faders on instrument, group and effect values, the choices, and toggling switches;
// group masks name groups by bit (7: the three groups).
const char* const widgets =
    "<knob 2=\"1\"/><knob 2=\"2\"/><knob 2=\"3\"/><knob 2=\"4\"/><knob 2=\"5\"/><knob 2=\"6\"/>"
    "<knob 2=\"7\"/><knob 2=\"8\"/><knob 2=\"10\"/><knob 2=\"11\"/><knob 2=\"100\" 9=\"7\"/>"
    "<knob 2=\"101\" 9=\"1\"/><knob 2=\"103\" 9=\"2\"/><knob 2=\"105\" 9=\"4\"/><knob 2=\"106\"/>"
    "<knob 2=\"107\" 9=\"2\"/><knob 2=\"401\"/><knob 2=\"405\"/><knob 2=\"410\"/><fader 2=\"414\"/>"
    "<Combo 2=\"1\"/><Combo 2=\"3\"/><Combo 2=\"4\"/><Combo 2=\"5\"/><Combo 2=\"7\"/><Combo 2=\"200\"/>"
    "<Combo 2=\"101\" 9=\"2\"/><Combo 2=\"102\" 9=\"4\"/>"
    "<Button 2=\"100\" 3=\"1\" 9=\"4\"/><Button 2=\"101\" 3=\"1\" 9=\"2\"/><Button 2=\"201\" 3=\"1\"/>"
    "<Button 2=\"202\" 3=\"1\"/>";
} // namespace

using CQRVGUIParametersThreads = CEditorFixture;

TEST_F(CQRVGUIParametersThreads, HostValuesOnTheAudioThreadWhileTheEditorRefreshesEditsAndSaves)
{
    auto& instrument = processor->getInstrument();
    while (instrument.getNumGroups() < groups)
    {
        MGroup* group = instrument.addGroup("G" + std::to_string(instrument.getNumGroups()));
        group->addZone(
            zones.make(instrument, 44100, 2, [](std::int64_t f, int) { return (f % 50) / 50.0f; }));
        instrument.activateGroup(group);
    }
    // Voices, the LFO, the master filter and every effect at work.
    MInstrumentParams& p = instrument.params;
    p.lfoDepth = 0.3f;
    p.filterType = WUDFilterTypeLowPass;
    p.filterCutoff = 0.5f;
    p.distortionEnable = p.delayEnable = p.chorusEnable = p.reverbEnable = 1;
    instrument.updateParameters();
    openEditor(widgets);

    std::vector<juce::RangedAudioParameter*> hostParameters;
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            hostParameters.push_back(ranged);
    ASSERT_EQ(hostParameters.size(), 93u);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2 * CQRV::outputPairs, blockSize);
            for (int i = 0; !stop; ++i)
            {
                // As the wrapper does: the value is set, then the listeners are told.
                auto* parameter = hostParameters[static_cast<std::size_t>(i * 7) % hostParameters.size()];
                const float value = static_cast<float>(i * 37 % 101) / 100.0f;
                parameter->setValue(value);
                parameter->sendValueChangedMessageToListeners(value);
                juce::MidiBuffer midi;
                midi.addEvent(juce::MidiMessage::noteOn(1 + i % 2, 48 + i % 24, static_cast<juce::uint8>(90)),
                              0);
                midi.addEvent(juce::MidiMessage::controllerEvent(1, i % 2 == 0 ? 7 : 74, i % 128), 64);
                midi.addEvent(juce::MidiMessage::noteOff(1 + i % 2, 48 + (i + 12) % 24), 256);
                processor->processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
        });

    const int expectedStateBytes = static_cast<int>(1 + CQRVStateHeaderBytes + sizeof(MGroupParams) * groups);
    for (int round = 0; round < rounds || blocks.load() < blocksWhileEditing; ++round)
    {
        CMessageThread::run(
            [&]
            {
                auto& player = *editor->getPlayer();
                const double position = static_cast<double>(round % 17) / 16.0;
                player.knobs[round % player.knobs.size()]->setValue(position, juce::sendNotificationSync);
                auto* box = player.comboBoxes[round % player.comboBoxes.size()];
                box->setSelectedItemIndex(round % juce::jmax(1, box->getNumItems()),
                                          juce::sendNotificationSync);
                auto* button = player.buttons[round % player.buttons.size()];
                button->setToggleState(!button->getToggleState(), juce::sendNotificationSync);
                editor->refreshControls();
                juce::MemoryBlock state;
                processor->getStateInformation(state);
                EXPECT_EQ(static_cast<int>(state.getSize()), expectedStateBytes);
            });
        juce::Thread::sleep(1);
    }
    stop = true;
    audio.join();
    CMessageThread::flush();

    // Settled, the saved block holds the records byte for byte.
    juce::MemoryBlock state;
    CMessageThread::run([&] { processor->getStateInformation(state); });
    ASSERT_EQ(static_cast<int>(state.getSize()), expectedStateBytes);
    const auto* bytes = static_cast<const char*>(state.getData()) + 1;
    EXPECT_EQ(std::memcmp(bytes, &instrument.params, sizeof(MInstrumentParams)), 0);
    for (int g = 0; g < groups; ++g)
        EXPECT_EQ(std::memcmp(bytes + CQRVStateHeaderBytes + sizeof(MGroupParams) * g,
                              &instrument.getGroup(g)->params, sizeof(MGroupParams)),
                  0)
            << g;
}
