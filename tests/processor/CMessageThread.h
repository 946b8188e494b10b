// Runs the framework's message loop on a thread of its own for the whole test program, as a host
// would on its UI thread, so that the processor's asynchronous calls are delivered while tests
// drive it from the main thread. HOME points at a fresh folder so the settings file is the test's.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <memory>

class CMessageThread : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    // Waits until the message thread has run everything posted before this call.
    static void flush();
    // Runs the function on the message thread and waits for it.
    static void run(const std::function<void()>& function);
    static juce::File home();
};

class CQRV;

// Hosts create and destroy the processor on their message thread; so do the tests.
struct CMessageThreadDelete
{
    void operator()(CQRV* processor) const;
};
using CProcessorHandle = std::unique_ptr<CQRV, CMessageThreadDelete>;
CProcessorHandle makeProcessor();
