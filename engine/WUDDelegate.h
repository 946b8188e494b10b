// The interface through which the engine reports to its owner (the audio processor): load
// progress, changes of the active groups and of the settings, and the question where a missing
// sample lies. Every operation has a harmless default so an owner implements only what it shows.
#pragma once

#include <string>

class WUDDelegate
{
public:
    // Size of the answer buffer of locateSampleFolder, terminator included.
    static constexpr int answerSize = 512;

    virtual ~WUDDelegate() = default;

    // Called by the file reader once per zone; false cancels the load.
    virtual bool loadProgress(float /*fraction*/, const char* /*groupName*/, const char* /*sampleName*/)
    {
        return true;
    }
    // A group entered or left the instrument's active groups. May come from the audio thread.
    virtual void activeGroupsChanged() {}
    // The file reader could not open a sample: write the full path of the file that holds it into
    // the zeroed answer buffer of answerSize bytes, or leave it empty for no answer.
    virtual void locateSampleFolder(const char* /*missingPath*/, char* /*answer*/) {}
    // The instrument-wide settings changed (MInstrument::updateParameters); what derives from them
    // follows at the next block. May come from the audio thread.
    virtual void parametersChanged() {}
};

// Asks the delegate where a missing sample lies. The answer buffer is zeroed before the call and
// terminated at its last byte after it, so an answer that fills all 512 bytes is cut rather than
// read past its end. Empty for no delegate or no answer.
std::string WUDAskSampleLocation(WUDDelegate* delegate, const std::string& missingPath);
