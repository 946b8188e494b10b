// Tests of what a host sends the plug-in, over a library of two sine instruments: A at 440 Hz
// rooted at key 69, the library's first, on which a fresh instance starts, and B at 300 Hz rooted
// at key 60 (program 1). Each render plays key 69 and saves the state.
#pragma once

#include "CTestLibrary.h"

#include <gtest/gtest.h>

#include <optional>

class CTwoSinesFixture : public ::testing::Test
{
protected:
    // Key 69 on each instrument.
    static const double frequencyA;
    static const double frequencyB;

    void SetUp() override;

    // Renders key 69 for half a second after a pre-roll of 2 s into NAME.wav and saves the state
    // to NAME.state; expects the host to succeed.
    CRenderResult render(const juce::String& name, const juce::StringArray& extra) const;

    juce::File file(const juce::String& name) const { return host.folder().getChildFile(name); }
    CRenderedAudio audio(const juce::String& name) const;
    // Whether NAME.state and OTHER.state are there and hold the same bytes.
    bool sameState(const juce::String& name, const juce::String& other) const;

    // When set, the host runs in an address space of this many bytes (CRenderHost::runInAddressSpace).
    std::optional<juce::int64> addressSpace;
    int timeoutMs = 120000;
    CRenderHost host;
    CTestLibrary library{host};
};
