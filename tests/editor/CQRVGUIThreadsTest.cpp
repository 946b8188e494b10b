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
