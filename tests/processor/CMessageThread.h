// Runs the framework's message loop on a thread of its own for the whole test program, as a host
// would on its UI thread, so that the processor's asynchronous calls are delivered while tests
// drive it from the main thread. HOME points at a fresh folder so the settings file is the test's.
#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

class CMessageThread : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    // Waits until the message thread has run everything posted before this call.
    static void flush();
    static juce::File home();
};
