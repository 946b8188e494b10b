// The plug-in's per-user settings file: how it is stored and where it lives. Header only, so that
// the tests and the soak, which write the file into a HOME of their own before the plug-in reads
// it, open it exactly as the plug-in does.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The options the plug-in opens its settings file with. The save delay is the opener's: the
// plug-in saves a while after a change, a writer that saves at once leaves it at -1.
inline juce::PropertiesFile::Options CQRVSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "pluginsettings";
    options.filenameSuffix = "dat";
    options.folderName = "Orvel Sampler Player";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    return options;
}

// The file the plug-in opens when HOME is `home` (on Linux, where the folder is HOME's child).
inline juce::File CQRVSettingsFileUnder(const juce::File& home)
{
    const auto options = CQRVSettingsFileOptions();
    return home.getChildFile(options.folderName)
        .getChildFile(options.applicationName)
        .withFileExtension(options.filenameSuffix);
}

// Names `folder` as the plug-in's library in the settings file under `home`, saved at once, as the
// plug-in built as "Corvala" by "Vollmarch" looks it up: for hosts of ours that lay out a library
// before the plug-in starts. Empty, or what could not be written.
inline juce::String CQRVWriteLibrarySetting(const juce::File& home, const juce::String& folder)
{
    auto options = CQRVSettingsFileOptions();
    options.millisecondsBeforeSaving = -1;
    const auto file = CQRVSettingsFileUnder(home);
    if (!file.getParentDirectory().createDirectory())
        return "cannot make " + file.getParentDirectory().getFullPathName();
    juce::PropertiesFile settings(file, options);
    settings.setValue("Vollmarch:Corvala.instruments", folder);
    if (!settings.saveIfNeeded())
        return "cannot write the plug-in's settings file " + file.getFullPathName();
    return {};
}
