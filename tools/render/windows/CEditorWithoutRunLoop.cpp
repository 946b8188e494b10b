// Windows has no run loop for a host to offer: a frame without one is a Linux host's case.
#include "../CEditorWithoutRunLoop.h"

std::unique_ptr<juce::AudioProcessorEditor> CMakeEditorWithoutRunLoop(juce::AudioPluginInstance&,
                                                                      juce::String& error)
{
    error = "a frame without a run loop is a Linux host's; Windows hosts have no run loop to offer";
    return {};
}
