// The answer the plug-in's component gives hosts of ours that ask whether a load is pending: a
// host may hold it for as long as it likes, the plug-in's life included.
#include "CMessageThread.h"
#include "CQRV.h"
#include "CQRVLoadStatus.h"
#include "CQRVTestInstruments.h"
#include "TestTempFolder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace
{
CQRVLoadStatus* askForLoadStatus(CQRV& processor)
{
    void* answer = nullptr;
    EXPECT_EQ(processor.queryIAudioProcessor(CQRVLoadStatus::iid, &answer), Steinberg::kResultOk);
    return static_cast<CQRVLoadStatus*>(answer);
}
} // namespace

TEST(CLoadStatusAnswer, AnAnswerHeldPastItsProcessorSaysNothingIsPendingAndIsFreedOnRelease)
{
    TestTempFolder library;
    ASSERT_TRUE(
        writeFileBytes(library.path("I.wud"), writeWudInstrument(makeProcessorTestInstrument("I", 1))));
    auto processor = makeProcessor();
    juce::WaitableEvent held, released;
    processor->setLoadStepObserver(
        [&](CQRV::LoadStep step, juce::uint64)
        {
            if (step == CQRV::LoadStep::jobStarted)
            {
                held.signal();
                released.wait(60000);
            }
        });
    processor->setInstrumentFolder(library.root());
    ASSERT_TRUE(held.wait(60000));

    auto* answer = askForLoadStatus(*processor);
    ASSERT_NE(answer, nullptr);
    // A second reference, taken through the answer itself as a host may.
    void* unknown = nullptr;
    ASSERT_EQ(answer->queryInterface(Steinberg::FUnknown_iid, &unknown), Steinberg::kResultOk);
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(answer->isLoadPending()) << "the scan's load is held";
    released.signal();

    processor.reset();
    EXPECT_FALSE(answer->isLoadPending()) << "no processor, nothing pending";
    static_cast<Steinberg::FUnknown*>(unknown)->release();
    EXPECT_FALSE(answer->isLoadPending());
    answer->release();
}

// A host may ask on a thread of its own while the plug-in is destroyed on its message thread.
TEST(CLoadStatusAnswerThreads, AskedOnAnotherThreadWhileItsProcessorIsDestroyed)
{
    for (int round = 0; round < 10; ++round)
    {
        auto processor = makeProcessor();
        auto* answer = askForLoadStatus(*processor);
        ASSERT_NE(answer, nullptr);
        std::atomic<bool> stop{false};
        std::thread host(
            [&]
            {
                while (!stop.load())
                    answer->isLoadPending();
            });
        processor.reset();
        stop = true;
        host.join();
        EXPECT_FALSE(answer->isLoadPending());
        answer->release();
    }
}
