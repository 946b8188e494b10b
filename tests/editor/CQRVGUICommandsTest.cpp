// The editor's button commands in-process, with the real processor and editor (no display: none
// of these opens a window), each checked by its effect on the engine, the processor or the sound.
#include "CCommandsFixture.h"
#include "CLoadingComponent.h"
#include "CQRVTestParameters.h"
#include "CWebOpenerRecorder.h"
#include "MGroup.h"

namespace
{
class CQRVGUICommands : public CCommandsFixture
{
protected:
    // Three instruments in one folder, library entries 0, 1 and 2, the first loaded.
    void openThreeInstruments()
    {
        for (const char* name : {"A", "B", "C"})
            paths.push_back(addInstrument(std::string(name) + ".wud", name));
        scanLibrary();
        openEditor();
    }

    void clickAndSettle(const juce::var& id)
    {
        auto* target = button(id);
        ASSERT_NE(target, nullptr) << id.toString();
        click(*target);
        ASSERT_TRUE(waitUntilIdle());
    }

    juce::String loaded() const { return processor->getLoadedPath(); }

    static juce::MidiBuffer note(bool on, int key)
    {
        juce::MidiBuffer midi;
        midi.addEvent(
            on ? juce::MidiMessage::noteOn(1, key, (juce::uint8)100) : juce::MidiMessage::noteOff(1, key), 0);
        return midi;
    }

    // Peaks of output pair `pair` (left channel) while a fresh note sounds.
    float pairPeakOfNewNote(int key, int pair)
    {
        renderBlock(note(true, key));
        const float peak = peakAfter(2, pair * 2);
        renderBlock(note(false, key));
        instrument().releaseAllVoices(false, true);
        peakAfter(2);
        return peak;
    }

    std::vector<std::string> paths;
};
} // namespace

TEST_F(CQRVGUICommands, PreviousAndNextProgramStopAtBothEnds)
{
    openThreeInstruments();
    ASSERT_EQ(loaded(), juce::String(paths[0]));

    clickAndSettle(4);
    EXPECT_EQ(loaded(), juce::String(paths[0])) << "previous at the first entry loads nothing";
    clickAndSettle(5);
    EXPECT_EQ(loaded(), juce::String(paths[1]));
    clickAndSettle(5);
    EXPECT_EQ(loaded(), juce::String(paths[2]));
    clickAndSettle(5);
    EXPECT_EQ(loaded(), juce::String(paths[2])) << "next at the last entry loads nothing";
    EXPECT_EQ(processor->getRequestedPath(), juce::String(paths[2]));
    clickAndSettle(4);
    EXPECT_EQ(loaded(), juce::String(paths[1]));
}

TEST_F(CQRVGUICommands, NextProgramAfterAFileFromOutsideTheLibraryLoadsTheFirstEntry)
{
    openThreeInstruments();
    const std::string outside = addInstrument("elsewhere/Outside.wud", "Outside");
    processor->loadInstrument(-1, juce::String(outside), {}, false);
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(loaded(), juce::String(outside));
    // The host's program number is 0 here, so next must not be taken from it.
    ASSERT_EQ(processor->getCurrentProgram(), 0);

    clickAndSettle(5);
    EXPECT_EQ(loaded(), juce::String(paths[0]));
}

TEST_F(CQRVGUICommands, PreviousAndNextGroupStopAtBothEnds)
{
    openThreeInstruments();
    CMessageThread::run([this] { editor->selectGroup(0); });
    const int expected[] = {1, 2, 2, 1, 0, 0};
    const int command[] = {7, 7, 7, 6, 6, 6};
    for (int i = 0; i < 6; ++i)
    {
        clickAndSettle(command[i]);
        EXPECT_EQ(instrument().getSelectedGroupIndex(), expected[i]) << "step " << i;
        const auto active = instrument().getActiveGroups();
        ASSERT_EQ(active.size(), 1u) << "step " << i;
        EXPECT_EQ(active[0], instrument().getGroup(expected[i])) << "step " << i;
    }
}

TEST_F(CQRVGUICommands, AllNotesOffSilencesHeldNotesInTheNextBlock)
{
    openThreeInstruments();
    juce::MidiBuffer chord;
    for (int key : {48, 60, 67})
        chord.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8)100), 0);
    renderBlock(chord);
    ASSERT_GT(peakAfter(2), 0.1f);
    ASSERT_EQ(instrument().getNumActiveVoices(), 3);

    clickAndSettle(9);
    const auto next = renderBlock();
    // A fast release fades within about a millisecond: the block's second half is silent.
    EXPECT_EQ(next.getMagnitude(0, blockSize / 2, blockSize / 2), 0.0f);
    EXPECT_EQ(next.getMagnitude(1, blockSize / 2, blockSize / 2), 0.0f);
    EXPECT_EQ(instrument().getNumActiveVoices(), 0);
}

TEST_F(CQRVGUICommands, AToggledNoteButtonQueuesOneNoteOnThenOneNoteOff)
{
    openThreeInstruments();
    auto* noteButton = button(10);
    ASSERT_NE(noteButton, nullptr);
    click(*noteButton);
    renderBlock();
    EXPECT_EQ(instrument().getNumActiveVoices(), 1);
    EXPECT_EQ(instrument().getLastKey(), 64);
    EXPECT_GT(peakAfter(1), 0.1f);
    EXPECT_FALSE(processor->getMidiMirror().getKeyboardState().isNoteOnForChannels(0xffff, 64))
        << "a toggled note lights no key";

    click(*noteButton);
    // The zone's 100 ms release, then silence.
    EXPECT_EQ(peakAfter(static_cast<int>(sampleRate * 0.3 / blockSize)), 0.0f);
    EXPECT_EQ(instrument().getNumActiveVoices(), 0);
}

TEST_F(CQRVGUICommands, GroupSwitchesChangeTheRenderedSound)
{
    openThreeInstruments();
    CMessageThread::run([this] { editor->selectGroup(0); });
    EXPECT_EQ(pairPeakOfNewNote(60, 1), 0.0f) << "group 1 starts inactive";

    clickAndSettle(102); // groups 1 and 2 on
    EXPECT_TRUE(instrument().isGroupActive(instrument().getGroup(1)));
    EXPECT_TRUE(instrument().isGroupActive(instrument().getGroup(2)));
    EXPECT_GT(pairPeakOfNewNote(60, 1), 0.1f);
    EXPECT_GT(pairPeakOfNewNote(60, 2), 0.1f);

    clickAndSettle(101); // group 1 muted
    EXPECT_EQ(instrument().getGroup(1)->params.muted, 1);
    EXPECT_EQ(pairPeakOfNewNote(62, 1), 0.0f);
    EXPECT_GT(pairPeakOfNewNote(62, 2), 0.1f);
    clickAndSettle(101);
    EXPECT_EQ(instrument().getGroup(1)->params.muted, 0);

    clickAndSettle(100); // group 0 plays on note-off instead
    EXPECT_EQ(instrument().getGroup(0)->params.releaseTrigger, 1);
    renderBlock(note(true, 64));
    EXPECT_EQ(peakAfter(2, 0), 0.0f);
    renderBlock(note(false, 64));
    EXPECT_GT(peakAfter(2, 0), 0.1f);

    // Muting took group 1 out of the active groups, so the switch may show off by now (its
    // refresh comes on a timer): click until a click leaves it off, which switches its groups off.
    auto* groupSwitch = button(102);
    ASSERT_NE(groupSwitch, nullptr);
    bool on = true;
    // A toggle leaves it off within two clicks; a few more allow for a refresh in between.
    for (int clicks = 0; on && clicks < 4; ++clicks)
    {
        click(*groupSwitch);
        ASSERT_TRUE(waitUntilIdle());
        CMessageThread::run([&] { on = groupSwitch->getToggleState(); });
    }
    ASSERT_FALSE(on);
    EXPECT_FALSE(instrument().isGroupActive(instrument().getGroup(1)));
    EXPECT_FALSE(instrument().isGroupActive(instrument().getGroup(2)));
    EXPECT_TRUE(instrument().isGroupActive(instrument().getGroup(0)));
}

TEST_F(CQRVGUICommands, TheReverbSwitchChangesTheSoundAndTellsTheHost)
{
    openThreeInstruments();
    // The tail one second after a short note: silence when dry, reverb when switched on.
    const auto tailAfterNote = [this]
    {
        renderBlock(note(true, 60));
        peakAfter(4);
        renderBlock(note(false, 60));
        return peakAfter(static_cast<int>(sampleRate / blockSize));
    };
    ASSERT_EQ(instrument().params.reverbEnable, 0);
    const float dry = tailAfterNote();

    clickAndSettle(203);
    EXPECT_EQ(instrument().params.reverbEnable, 1);
    EXPECT_GT(tailAfterNote(), dry + 1.0e-4f);
    auto* hostSwitch = findParameter(*processor, "203");
    ASSERT_NE(hostSwitch, nullptr);
    EXPECT_EQ(hostSwitch->getValue(), 1.0f);

    clickAndSettle(203);
    EXPECT_EQ(instrument().params.reverbEnable, 0);
    EXPECT_EQ(hostSwitch->getValue(), 0.0f);
}

TEST_F(CQRVGUICommands, AnEffectIdOnAButtonThatCannotToggleChangesNothing)
{
    openThreeInstruments();
    const MInstrumentParams before = instrument().params;
    clickAndSettle(201);
    EXPECT_EQ(instrument().params.delayEnable, 0);
    EXPECT_EQ(std::memcmp(&before, &instrument().params, sizeof before), 0);
}

TEST_F(CQRVGUICommands, WebAddressesOpenOnlyWhenSafeAndNeverThroughAShell)
{
    CWebOpenerRecorder recorder;
    const juce::String marker = recorder.folder().getChildFile("marker").getFullPathName();
    const std::string hostile = "http://example.org/$(touch " + marker.toStdString() + ")";
    layout = defaultTestLayout();
    layout.replace(layout.find("<Player "), 8, "<Player website=\"" + hostile + "\" ");
    layout.replace(layout.find("</Player>"), 9,
                   "<Button 2=\"https://x.org/`touch " + marker.toStdString() + "`\"/></Player>");
    openThreeInstruments();
    ASSERT_EQ(editor->getPlayer()->website, juce::String(hostile));

    clickAndSettle(11);
    auto* hostileButton = button("https://x.org/`touch " + marker + "`");
    ASSERT_NE(hostileButton, nullptr);
    click(*hostileButton);
    clickAndSettle("https://example.org/page");

    EXPECT_EQ(recorder.waitForCalls(1), juce::StringArray{"https://example.org/page"})
        << "only the safe address reaches the opener, as its one argument";
    juce::Thread::sleep(200);
    EXPECT_FALSE(juce::File(marker).exists());
    EXPECT_EQ(recorder.calls().size(), 1);
    EXPECT_EQ(loaded(), juce::String(paths[0])) << "a text id runs no command";
}

TEST_F(CQRVGUICommands, ALoadStartedFromTheEditorShowsItsProgressOnTheOverlay)
{
    openThreeInstruments();
    double before = 0.0;
    CMessageThread::run([&] { before = editor->getLoadingComponent()->progress; });
    EXPECT_EQ(before, -1.0) << "indeterminate until a load reports";

    clickAndSettle(5);
    ASSERT_EQ(loaded(), juce::String(paths[1]));
    // Progress reaches the editor on its processor's next refresh tick.
    double after = before;
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    // A slow machine may show the load's first report, 0, before a later one.
    while (!(after > 0.0) && juce::Time::getMillisecondCounter() < end)
    {
        juce::Thread::sleep(10);
        CMessageThread::flush();
        CMessageThread::run([&] { after = editor->getLoadingComponent()->progress; });
    }
    EXPECT_GT(after, 0.0);
    EXPECT_LE(after, 1.0);
}
