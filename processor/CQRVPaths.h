// Path rules of the processor, apart from the processor so that they can be tested alone.
#pragma once

#include <juce_core/juce_core.h>

// The default library folder for the plug-in module at `modulePath`: a folder named after the
// plug-in file with the extension ".instruments", beside it. The module sits inside the bundle
// (X.vst3/Contents/<arch>-linux/X.so, X.vst3/Contents/<arch>-win/X.vst3) and the plug-in file is
// the bundle. Empty when the
// module path is empty: there is then no default folder at all.
juce::String CQRVDefaultLibraryFolder(const juce::String& modulePath);

// The last component of a path, splitting on both "\" and "/".
juce::String CQRVFileNameOf(const juce::String& path);
// Everything before the last "\" or "/"; empty when there is none.
juce::String CQRVParentOf(const juce::String& path);

// The first file below the folders of `searchPath` (separated by ";"), searched recursively
// without following link cycles, whose name matches `fileName` ("*" and "?" act as wildcards).
// The file system's root is never searched. Empty when nothing matches.
juce::String CQRVFindFileInFolders(const juce::String& searchPath, const juce::String& fileName);

// Every ".wud" file below the folders of `folders` (separated by ";"), recursively, regular files
// only, without following link cycles; sorted in natural order of the whole path, ignoring case, the
// same on every system and in every locale (WUDCompareNatural).
juce::StringArray CQRVFindInstrumentFiles(const juce::String& folders);
