#include "CPluginLoader.h"

juce::String CLoadPlugin(const juce::String& bundlePath, double sampleRate, int blockSize, CLoadedPlugin& loaded)
{
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile(bundlePath);
    if (!bundle.exists())
        return "no VST3 bundle at " + bundle.getFullPathName();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
        return "no VST3 plug-in could be loaded from " + bundle.getFullPathName();

    juce::String error;
    loaded.description = *found.getFirst();
    loaded.instance = format.createInstanceFromDescription(loaded.description, sampleRate, blockSize, error);
    if (loaded.instance == nullptr)
        return "the plug-in in " + bundle.getFullPathName() + " failed to load" +
               (error.isNotEmpty() ? ": " + error : juce::String());
    return {};
}
