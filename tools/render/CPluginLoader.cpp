/*
 * Resolves the bundle path against the working directory, has the framework's VST3 format list the
 * plug-in types in it, and instantiates the first type at the given sample rate and block size.
 * Failures come back as text. Success returns an empty string, with `loaded` holding both the
 * description and the owned instance.
 */
#include "CPluginLoader.h"

juce::String CLoadPlugin(const juce::String& bundlePath, double sampleRate, int blockSize,
                         CLoadedPlugin& loaded)
{
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile(bundlePath);
    if (!bundle.exists())
        return "no VST3 bundle at " + bundle.getFullPathName();

    juce::VST3PluginFormat format;
    // Where the framework's hosting takes only the module file (Windows), load the bundle's
    // 64-bit Windows module.
    juce::String module = bundle.getFullPathName();
    const juce::File windowsModule =
        bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle.getFileName());
    // The bundle directory is tried first. The Contents/x86_64-win module named like the bundle is
    // used only when the format rejects the directory and that file exists.
    if (!format.fileMightContainThisPluginType(module) && windowsModule.existsAsFile())
        module = windowsModule.getFullPathName();
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, module);
    if (found.isEmpty())
        return "no VST3 plug-in could be loaded from " + bundle.getFullPathName();

    juce::String error;
    // Only the first type found is used, so a bundle with several classes loads just that one. The
    // description is kept beside the instance for later reporting.
    loaded.description = *found.getFirst();
    loaded.instance = format.createInstanceFromDescription(loaded.description, sampleRate, blockSize, error);
    if (loaded.instance == nullptr)
        return "the plug-in in " + bundle.getFullPathName() + " failed to load" +
               (error.isNotEmpty() ? ": " + error : juce::String());
    return {};
}
