// The editor window on a processor in this process: opening on a library, on an empty one and
// during a load, the loading overlay's delay, the meters and the rebuilds after loads.
#include "EditorFixture.h"

#include "CLoadingComponent.h"
#include "CPlayerGUI.h"
#include "CQRVStateBlock.h"
#include "MGroup.h"
#include "RLevelMeter.h"

#include <cstring>

using Bounds = juce::Rectangle<int>;

TEST_F(EditorFixture, OpensAtTheLayoutSizeWithItsControlsRefreshed)
{
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    onMessageThread(
        [&]
        {
            EXPECT_EQ(editor->getBounds(), Bounds(0, 0, 400, 300));
            ASSERT_EQ(editor->getPlayer()->labels.size(), 1);
            EXPECT_EQ(editor->getPlayer()->labels[0]->getText(), "Alpha");
            EXPECT_TRUE(editor->getPlayer()->isVisible());
            EXPECT_TRUE(editor->isTimerRunning(CQRVGUI::meterTimerId));
            EXPECT_FALSE(editor->isResizable());
            EXPECT_FALSE(editor->isLoadingOverlayShowing());
        });
    closeEditor();
}

TEST_F(EditorFixture, EmptyLibraryShowsThePanelThatAsksForTheFolder)
{
    // A processor that starts on an empty library, so that no instrument was ever loaded: the one
    // before it leaves the empty folder in the settings file.
    TestTempFolder empty;
    processor->setInstrumentFolder(empty.root());
    ASSERT_TRUE(waitUntilIdle());
    processor.reset();
    processor = makeProcessor();
    ASSERT_TRUE(processor->getInstrumentPaths().isEmpty());
    ASSERT_TRUE(processor->getLoadedPath().isEmpty());
    auto* editor = openEditor();
    onMessageThread(
        [&]
        {
            auto* panel = editor->getNoInstrumentsPanel();
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(panel->getBounds(), Bounds(0, 0, 600, 250));
            ASSERT_EQ(panel->getNumChildComponents(), 2);
            auto* label = dynamic_cast<juce::Label*>(panel->getChildComponent(0));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getText(), "Cannot find any instruments.");
            EXPECT_EQ(label->getBounds(), Bounds(0, 0, 600, 190));
            auto* button = dynamic_cast<juce::TextButton*>(panel->getChildComponent(1));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->getButtonText(), "Choose folder...");
            EXPECT_EQ(button->getBounds(), Bounds(225, 110, 150, 30));
            EXPECT_FALSE(editor->getPlayer()->isVisible());
            EXPECT_FALSE(editor->isTimerRunning(CQRVGUI::meterTimerId));
            EXPECT_EQ(editor->getBounds(), Bounds(0, 0, 600, 250));
        });
    closeEditor();
}

TEST_F(EditorFixture, EveryLayoutRebuildResizesTheEditor)
{
    auto* editor = openEditor();
    const Bounds expected[] = {{0, 0, 500, 200}, {0, 0, 400, 300}, {0, 0, 500, 200}};
    int program = 1;
    for (const auto& bounds : expected)
    {
        onMessageThread([&] { processor->setCurrentProgram(program); });
        program = 1 - program;
        ASSERT_TRUE(waitUntilIdle());
        CMessageThread::flush();
        onMessageThread(
            [&]
            {
                EXPECT_EQ(editor->getBounds(), bounds);
                EXPECT_EQ(editor->getPlayer()->getBounds(), bounds);
            });
    }
    closeEditor();
}

TEST_F(EditorFixture, OverlayWaitsASecondBeforeItShows)
{
    auto* editor = openEditor();
    // Holding the processor's callback lock keeps the load job from suspending processing.
    {
        const juce::ScopedLock hold(processor->getCallbackLock());
        onMessageThread([&] { processor->setCurrentProgram(1); });
        juce::Thread::sleep(700);
        onMessageThread([&] { EXPECT_FALSE(editor->isLoadingOverlayShowing()); });
        juce::Thread::sleep(600);
        onMessageThread(
            [&]
            {
                EXPECT_TRUE(editor->isLoadingOverlayShowing());
                EXPECT_EQ(editor->getLoadingComponent()->getBounds(), editor->getLocalBounds());
            });
    }
    ASSERT_TRUE(waitUntilIdle());
    CMessageThread::flush();
    onMessageThread([&] { EXPECT_FALSE(editor->isLoadingOverlayShowing()); });
    closeEditor();

    // A load that ends within the second never shows it, not even when the delay runs out after.
    editor = openEditor();
    const auto start = juce::Time::getMillisecondCounter();
    onMessageThread([&] { processor->setCurrentProgram(0); });
    ASSERT_TRUE(waitUntilIdle());
    const auto took = juce::Time::getMillisecondCounter() - start;
    juce::Thread::sleep(1200);
    if (took > 800)
        GTEST_SKIP() << "the load took " << took
                     << " ms here, too long to show that a short one hides nothing";
    onMessageThread(
        [&]
        {
            // Never shown: the overlay only becomes a child of the editor when it shows.
            EXPECT_EQ(editor->getLoadingComponent()->getParentComponent(), nullptr);
        });
}

TEST_F(EditorFixture, OpenedDuringALoadShowsTheOverlayAtOnce)
{
    CQRVGUI* editor = nullptr;
    {
        const juce::ScopedLock hold(processor->getCallbackLock());
        onMessageThread([&] { processor->setCurrentProgram(1); });
        editor = openEditor(false);
        onMessageThread(
            [&]
            {
                EXPECT_TRUE(editor->isLoadingOverlayShowing());
                EXPECT_EQ(editor->getBounds(), Bounds(0, 0, 600, 250));
            });
    }
    ASSERT_TRUE(waitUntilIdle());
    CMessageThread::flush();
    juce::Thread::sleep(200);
    onMessageThread(
        [&]
        {
            EXPECT_FALSE(editor->isLoadingOverlayShowing());
            EXPECT_EQ(editor->getBounds(), Bounds(0, 0, 500, 200));
        });
    closeEditor();
}

TEST_F(EditorFixture, MetersFollowThePeaksOfTheirChannels)
{
    auto* editor = openEditor();
    // The meter timer would take the peaks before this test reads them.
    onMessageThread([&] { editor->stopTimer(CQRVGUI::meterTimerId); });
    // A block with a note gives the first pair a peak.
    processor->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(processor->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)127), 0);
    buffer.clear();
    processor->processBlock(buffer, midi);

    onMessageThread(
        [&]
        {
            auto& meters = editor->getPlayer()->meters;
            ASSERT_EQ(meters.size(), 2);
            for (auto* meter : meters)
                for (int i = 0; i < 200; ++i)
                    meter->decay();
            const float before = meters[1]->getLevel();
            const float peak = processor->getMeterLevel(0);
            ASSERT_GT(peak, 0.0f);
            editor->updateMeters();
            EXPECT_NEAR(meters[0]->getLevel(), 20.0f * std::log10(peak), 1e-4);
            // Channel 40 is none of the 34 peaks: it never rises.
            EXPECT_EQ(meters[1]->getLevel(), before);
            for (int i = 0; i < CQRV::meterCount; ++i)
                EXPECT_EQ(processor->getMeterLevel(i), 0.0f);
        });
    closeEditor();
}

TEST_F(EditorFixture, ABrokenLayoutLeavesAUsableEditor)
{
    onMessageThread([&] { processor->setCurrentProgram(2); });
    ASSERT_TRUE(waitUntilIdle());
    auto* editor = openEditor();
    onMessageThread(
        [&]
        {
            EXPECT_EQ(editor->getBounds(), Bounds(0, 0, 600, 250));
            EXPECT_TRUE(editor->getPlayer()->widgets.isEmpty());
            EXPECT_TRUE(editor->getPlayer()->isVisible());
        });
    closeEditor();
}

TEST_F(EditorFixture, SelectingAGroupMakesItTheOnlyActiveOne)
{
    auto* editor = openEditor();
    onMessageThread(
        [&]
        {
            auto& instrument = processor->getInstrument();
            ASSERT_EQ(instrument.getNumGroups(), 3);
            instrument.activateGroup(instrument.getGroup(1));
            editor->selectGroup(2);
            EXPECT_EQ(instrument.getActiveGroups(), std::vector<MGroup*>{instrument.getGroup(2)});
            EXPECT_EQ(instrument.getSelectedGroupIndex(), 2);
            EXPECT_EQ(instrument.getGroup(0)->params.active, 0);
            EXPECT_EQ(instrument.getGroup(2)->params.active, 1);
            // Indices outside the groups change nothing.
            for (const int outside : {-1, 3, 100})
            {
                editor->selectGroup(outside);
                EXPECT_EQ(instrument.getActiveGroups(), std::vector<MGroup*>{instrument.getGroup(2)});
                EXPECT_EQ(instrument.getSelectedGroupIndex(), 2);
            }
        });
    closeEditor();
}

TEST_F(EditorFixture, ARefreshAskedForWhileAJobIsPendingComesWhenItEnds)
{
    auto* editor = openEditor();
    onMessageThread([&] { ASSERT_EQ(editor->getPlayer()->labels[0]->getText(), "Alpha"); });
    {
        // The load waits to suspend processing; it fails and tells nobody to refresh.
        const juce::ScopedLock hold(processor->getCallbackLock());
        onMessageThread(
            [&]
            {
                processor->loadInstrument(-1, folder.path("missing.wud"), {}, false);
                processor->getInstrument().name = "Renamed";
                editor->updateControls();
            });
    }
    ASSERT_TRUE(waitUntilIdle());
    // The settle timer refreshes once the job has ended.
    juce::String shown;
    for (int tries = 0; tries < 100 && shown != "Renamed"; ++tries)
    {
        juce::Thread::sleep(20);
        onMessageThread([&] { shown = editor->getPlayer()->labels[0]->getText(); });
    }
    EXPECT_EQ(shown, "Renamed");
    closeEditor();
}

TEST_F(EditorFixture, AProgramChangeWithTheEditorOpenNeverWaitsForTheLoadThatRuns)
{
    openEditor();
    juce::WaitableEvent started;
    processor->setLoadStepObserver(
        [&](CQRV::LoadStep step, juce::uint64)
        {
            if (step == CQRV::LoadStep::jobStarted)
                started.signal();
        });
    double elapsedMs = 0.0;
    bool jobStarted = false;
    onMessageThread(
        [&]
        {
            // The load's job, once started, waits for this thread; meanwhile the host asks again.
            processor->setCurrentProgram(1);
            jobStarted = started.wait(60000);
            const double start = juce::Time::getMillisecondCounterHiRes();
            processor->setCurrentProgram(0);
            elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
        });
    ASSERT_TRUE(jobStarted);
    // Waiting for that job would last until it gave up, a second later.
    EXPECT_LT(elapsedMs, 500.0);
    ASSERT_TRUE(waitUntilIdle());
    processor->setLoadStepObserver({});
    EXPECT_EQ(processor->getLoadedPath(), juce::String(folder.path("Alpha.wud")));
    closeEditor();
}

TEST_F(EditorFixture, AnEditorOpenedAfterTheFirstLoadFailedSaysWhy)
{
    // A processor whose library's only instrument fails to load, before any editor exists.
    TestTempFolder broken;
    auto refused = makeProcessorTestInstrument("Refused", 1);
    refused.declaredGroupCount = 1 << 30;
    // The vendor under which a new processor looks its library up in the settings file.
    refused.vendor = "Vollmarch";
    const auto path = broken.path("Refused.wud");
    ASSERT_TRUE(writeFileBytes(path, writeWudInstrument(refused)));
    processor->setInstrumentFolder(broken.root());
    ASSERT_TRUE(waitUntilIdle());
    processor.reset();
    processor = makeProcessor();
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_FALSE(processor->didLoadSucceed());
    ASSERT_TRUE(processor->getLoadedPath().isEmpty());

    auto* editor = openEditor();
    onMessageThread(
        [&]
        {
            auto* panel = editor->getNoInstrumentsPanel();
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_FALSE(editor->getPlayer()->isVisible());
            auto* label = dynamic_cast<juce::Label*>(panel->getChildComponent(0));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getText(), "Unable to load this instrument: " + juce::String(path));
        });
    closeEditor();
}

// A project whose instrument is nowhere plays on with the instrument that was loaded, and its block
// is kept. An editor opened then asks for that instrument again, which chooses nothing: the project
// saved is still the one restored, however often the editor is opened.
TEST_F(EditorFixture, AnEditorOpenedAfterAProjectsInstrumentWasNowhereKeepsTheProject)
{
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    const juce::String loaded = processor->getLoadedPath();
    juce::MemoryBlock block;
    CQRVAppendStatePath(block, "/moved/away/Nowhere.wud");
    const auto pathBytes = std::strlen(static_cast<const char*>(saved.getData())) + 1;
    block.append(static_cast<const char*>(saved.getData()) + pathBytes, saved.getSize() - pathBytes);
    processor->setStateInformation(block.getData(), (int)block.getSize());
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_FALSE(processor->didLoadSucceed());
    for (int opening = 0; opening < 2; ++opening)
    {
        openEditor();
        ASSERT_TRUE(waitUntilIdle());
        CMessageThread::flush();
        juce::MemoryBlock now;
        processor->getStateInformation(now);
        EXPECT_TRUE(now == block) << "after opening the editor " << opening + 1 << " times";
        EXPECT_EQ(processor->getLoadedPath(), loaded);
        closeEditor();
    }
}

TEST_F(EditorFixture, ANewEditorShowsNoProgressLeftByALoadThatEndedBeforeIt)
{
    ASSERT_TRUE(waitUntilIdle());
    CQRVGUI* editor = nullptr;
    onMessageThread(
        [&]
        {
            // A load's last report, not yet handed on when the editor is made.
            processor->loadProgress(0.67f, "", "");
            editor = dynamic_cast<CQRVGUI*>(processor->createEditorIfNeeded());
        });
    ASSERT_NE(editor, nullptr);
    // Once the player is built, a name that only a refresh request can bring to its label: the
    // processor's refresh tick that hands it on hands on any progress still waiting too.
    const auto labelShows = [&](const juce::String& text)
    {
        // Many refresh ticks, even in a sanitizer build.
        constexpr juce::uint32 patienceMs = 10000;
        const auto end = juce::Time::getMillisecondCounter() + patienceMs;
        bool shown = false;
        while (!shown && juce::Time::getMillisecondCounter() < end)
        {
            juce::Thread::sleep(5);
            onMessageThread(
                [&]
                {
                    const auto& labels = editor->getPlayer()->labels;
                    shown = !labels.isEmpty() && labels[0]->getText() == text;
                });
        }
        return shown;
    };
    ASSERT_TRUE(labelShows("Alpha")) << "the player is built";
    onMessageThread(
        [&]
        {
            processor->getInstrument().name = "Refreshed";
            processor->requestEditorRefresh();
        });
    ASSERT_TRUE(labelShows("Refreshed")) << "a refresh tick ran after the editor was made";
    double progress = 0.0;
    onMessageThread([&] { progress = editor->getLoadingComponent()->progress; });
    EXPECT_EQ(progress, -1.0) << "indeterminate until a load it sees reports";
}
