// Runs the render host on the built bundle in a child process, with HOME in a fresh temporary
// folder so that the plug-in's settings file never touches the user's, and with no display.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

struct CRenderResult
{
    int exitCode = -1;
    juce::String output;

    // The peak of 1-based output pair `pair` from the final levels line, or -1 when absent.
    double peak(int pair) const;
    double rms(int pair) const;
    // The peak over all channels of 1-based output bus `bus` from the buses line (--bus), or -1.
    double busPeak(int bus) const;
};

class CRenderHost
{
public:
    CRenderHost();
    ~CRenderHost();

    static juce::String bundlePath() { return QRV_BUNDLE_PATH; }
    const juce::File& folder() const { return temporary; }

    CRenderResult run(const juce::StringArray& arguments, int timeoutMs = 120000) const;
    // The same on a virtual X display of its own, for what needs windows (the editor).
    CRenderResult runWithDisplay(const juce::StringArray& arguments, int timeoutMs = 120000) const;
    // --info on the built bundle, parsed.
    juce::var info() const;

private:
    CRenderResult runCommand(const juce::StringArray& command, int timeoutMs) const;

    juce::File temporary;
    juce::String previousHome;
};
