// Runs the render host on the built bundle in a child process, with HOME in a fresh temporary
// folder so that the plug-in's settings file never touches the user's, and with no display. A
// host killed by a signal exits with 128 + the signal's number, as a shell reports it; one that
// runs past its time is killed.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

struct CRenderResult
{
    int exitCode = -1; // -1 when the host could not be started
    juce::String output;

    // The peak of 1-based output pair `pair` from the final levels line, or -1 when absent.
    double peak(int pair) const;
    double rms(int pair) const;
    // The peak over all channels of 1-based output bus `bus` from the buses line (--bus), or -1.
    double busPeak(int bus) const;
    // The program the render host printed after its steps (--steps), or -1.
    int reportedProgram() const;
    // One of the render host's figures of what the plug-in told it over the run, by the words
    // before its number ("state marked changed", "program edited by the plug-in"), or -1.
    int figure(const juce::String& name) const;
};

// The identifier a VST3 host sees for the plug-in's parameter `id` (the framework's hash of it).
juce::String CHostParameterId(const char* id);

// Arguments of the render host for the built bundle: half a second at 48 kHz with key 69 played at
// velocity 100 from 0.05 s for 0.4 s, the first output pair written to `wav`, after a pre-roll of
// `preroll` seconds.
juce::StringArray CNoteRenderArguments(const juce::String& wav, const juce::String& preroll);

class CRenderHost
{
public:
    CRenderHost();
    ~CRenderHost();

    static juce::String bundlePath() { return QRV_BUNDLE_PATH; }
    const juce::File& folder() const { return temporary; }

    CRenderResult run(const juce::StringArray& arguments, int timeoutMs = 120000) const;
    // The same with the host's address space limited to `bytes`: data that asks for gigabytes
    // then fails at once instead of taking the machine's memory.
    CRenderResult runInAddressSpace(const juce::StringArray& arguments, juce::int64 bytes,
                                    int timeoutMs = 120000) const;
    // The same on a virtual X display of its own, for what needs windows (the editor).
    CRenderResult runWithDisplay(const juce::StringArray& arguments, int timeoutMs = 120000) const;
    // --info on the built bundle, parsed.
    juce::var info() const;

private:
    // Runs the render host with `arguments` behind the programs of `prefix`, after the shell
    // commands of `setup`.
    CRenderResult runCommand(const juce::StringArray& prefix, const juce::StringArray& arguments,
                             int timeoutMs, const juce::String& setup = {}) const;

    juce::File temporary;
    juce::String previousHome;
};
