// Stands in for the desktop's web opener: puts a script named xdg-open first on the PATH that
// records each argument list it gets, one line per call, arguments separated by a tab.
#pragma once

#include <juce_core/juce_core.h>

class CWebOpenerRecorder
{
public:
    CWebOpenerRecorder();
    ~CWebOpenerRecorder();
    CWebOpenerRecorder(const CWebOpenerRecorder&) = delete;
    CWebOpenerRecorder& operator=(const CWebOpenerRecorder&) = delete;

    const juce::File& folder() const { return root; }
    // One entry per call so far, its arguments joined by tabs.
    juce::StringArray calls() const;
    // The calls once there are at least `count`, or whatever there is after a few seconds.
    juce::StringArray waitForCalls(int count) const;

private:
    juce::File root;
    juce::String savedPath;
};
