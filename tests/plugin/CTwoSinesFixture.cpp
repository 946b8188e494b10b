/*
 * Fixture helpers on the render host and test library. SetUp adds the two sine instruments and
 * render plays the note with the state saved. audio and sameState read back what a named render
 * wrote into the host's folder.
 */
#include "CTwoSinesFixture.h"

#include <cmath>

const double CTwoSinesFixture::frequencyA = 440.0;
// Key 69 is 9 semitones above B's root of 60: 300 * 2^(9/12) ≈ 504.5 Hz.
const double CTwoSinesFixture::frequencyB = 300.0 * std::pow(2.0, 9.0 / 12.0);

void CTwoSinesFixture::SetUp()
{
    // A is added first, so a fresh instance starts on it.
    library.add("A.wud", makeSineInstrument("A", 440.0, 69));
    library.add("B.wud", makeSineInstrument("B", 300.0, 60));
}

CRenderResult CTwoSinesFixture::render(const juce::String& name, const juce::StringArray& extra) const
{
    auto arguments = CNoteRenderArguments(name + ".wav", "2");
    arguments.addArray({"--state-out", name + ".state"});
    arguments.addArray(extra);
    const auto result = addressSpace ? host.runInAddressSpace(arguments, *addressSpace, timeoutMs)
                                     : host.run(arguments, timeoutMs);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result;
}

CRenderedAudio CTwoSinesFixture::audio(const juce::String& name) const
{
    return CRenderedAudio::read(file(name + ".wav"));
}

bool CTwoSinesFixture::sameState(const juce::String& name, const juce::String& other) const
{
    juce::MemoryBlock first, second;
    // A file that is missing or unreadable makes the result false.
    return file(name + ".state").loadFileAsData(first) && file(other + ".state").loadFileAsData(second) &&
           first == second;
}
