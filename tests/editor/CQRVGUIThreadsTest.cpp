// The editor opened and closed while loads run on the loading thread and a host thread asks for
// programs and restores state: run under ThreadSanitizer by scripts/test.
#include "EditorFixture.h"

#include "CPlayerGUI.h"

#include <atomic>
#include <thread>

class CQRVGUIThreads : public EditorFixture
{
};

TEST_F(CQRVGUIThreads, ClosingAndReopeningDuringLoadsIsSafe)
{
    juce::MemoryBlock state;
    processor->getStateInformation(state);

    std::atomic<bool> stop{false};
    // A host thread other than the message thread: program changes and state restores.
    std::thread host(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                if (i % 3 == 2)
                    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
                else
                    processor->setCurrentProgram(i % 2);
                juce::Thread::sleep(7);
            }
        });

    for (int round = 0; round < 40; ++round)
    {
        onMessageThread(
            [&]
            {
                if (round % 4 == 0)
                    processor->setCurrentProgram(round % 3);
                processor->createEditorIfNeeded();
            });
        juce::Thread::sleep(round % 5 * 6);
        CMessageThread::flush();
        closeEditor();
    }
    stop = true;
    host.join();
    ASSERT_TRUE(waitUntilIdle());

    // The last editor still comes up on a settled instrument with its layout.
    onMessageThread([&] { processor->setCurrentProgram(1); });
    ASSERT_TRUE(waitUntilIdle());
    auto* editor = openEditor();
    onMessageThread([&] { EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 500, 200)); });
    closeEditor();
}

// An editor opened after a failed load asks again for the instrument that last loaded. A project
// that a host restores from its own thread after the editor has looked and before its request is
// decided stands: the editor's request, made for an instrument nobody has asked for since, gives
// way to it.
TEST_F(CQRVGUIThreads, AProjectRestoredWhileAnEditorAsksAgainForWhatLoadedStands)
{
    onMessageThread([&] { processor->setCurrentProgram(1); });
    ASSERT_TRUE(waitUntilIdle());
    processor->getInstrument().params.gain = -9.0f;
    juce::MemoryBlock project;
    processor->getStateInformation(project);
    onMessageThread([&] { processor->setCurrentProgram(0); });
    ASSERT_TRUE(waitUntilIdle());
    TestTempFolder outside;
    const auto broken = outside.path("Broken.wud");
    ASSERT_TRUE(writeFileBytes(broken, {'b', 'r', 'o', 'k', 'e', 'n'}));
    processor->loadInstrument(-1, broken, {}, false);
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_FALSE(processor->didLoadSucceed());

    std::atomic<bool> racing{true};
    juce::WaitableEvent restored;
    processor->setLoadStepObserver(
        [&](CQRV::LoadStep step, juce::uint64)
        {
            // The editor's request, on its way in: the host restores the project meanwhile.
            if (step != CQRV::LoadStep::arriving || !juce::MessageManager::existsAndIsCurrentThread() ||
                !racing.exchange(false))
                return;
            std::thread host([&]
                             { processor->setStateInformation(project.getData(), (int)project.getSize()); });
            host.join();
            restored.signal();
        });
    openEditor(false);
    ASSERT_TRUE(restored.wait(60000)) << "the editor asked for nothing";
    ASSERT_TRUE(waitUntilIdle(60000));
    CMessageThread::flush();
    processor->setLoadStepObserver({});

    EXPECT_EQ(processor->getLoadedPath(), juce::String(folder.path("Beta.wud")));
    EXPECT_FLOAT_EQ(processor->getInstrument().params.gain, -9.0f) << "the project's settings";
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    EXPECT_TRUE(saved == project) << "a save names the project";
    closeEditor();
}
