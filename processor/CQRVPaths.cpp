#include "CQRVPaths.h"

#include "WUDText.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
int lastSeparator(const juce::String& path)
{
    return juce::jmax(path.lastIndexOfChar('\\'), path.lastIndexOfChar('/'));
}

// FIFOs and devices count as files to the framework; opening one could block or never end.
bool isRegularFile(const juce::File& file)
{
    // From UTF-8 explicitly: a narrow path would be read in the system's code page on Windows.
    const std::string path = file.getFullPathName().toStdString();
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(std::u8string(path.begin(), path.end())),
                                            error);
}

bool isSearchableFolder(const juce::File& folder)
{
    return folder.isDirectory() && folder != juce::File("/");
}
} // namespace

juce::String CQRVFileNameOf(const juce::String& path)
{
    return path.substring(lastSeparator(path) + 1);
}

juce::String CQRVParentOf(const juce::String& path)
{
    const int separator = lastSeparator(path);
    return separator < 0 ? juce::String() : path.substring(0, separator);
}

juce::String CQRVDefaultLibraryFolder(const juce::String& modulePath)
{
    if (modulePath.isEmpty())
        return {};
    juce::File plugin(modulePath);
    // X.vst3/Contents/x86_64-linux/X.so or X.vst3/Contents/x86_64-win/X.vst3: the bundle is the
    // plug-in file.
    const juce::File contents = plugin.getParentDirectory().getParentDirectory();
    const juce::String architecture = plugin.getParentDirectory().getFileName();
    if ((architecture.endsWith("-linux") || architecture.endsWith("-win")) &&
        contents.getFileName() == "Contents" &&
        contents.getParentDirectory().getFileName().endsWithIgnoreCase(".vst3"))
        plugin = contents.getParentDirectory();
    return plugin.getParentDirectory().getFullPathName() + juce::File::getSeparatorString() +
           plugin.getFileNameWithoutExtension() + ".instruments";
}

juce::String CQRVFindFileInFolders(const juce::String& searchPath, const juce::String& fileName)
{
    if (fileName.isEmpty())
        return {};
    juce::FileSearchPath folders(searchPath);
    for (int i = 0; i < folders.getNumPaths(); ++i)
    {
        const juce::File folder = folders[i];
        if (!isSearchableFolder(folder))
            continue;
        const auto found = folder.findChildFiles(juce::File::findFiles, true, fileName,
                                                 juce::File::FollowSymlinks::noCycles);
        for (const auto& file : found)
            if (isRegularFile(file))
                return file.getFullPathName();
    }
    return {};
}

juce::StringArray CQRVFindInstrumentFiles(const juce::String& folderText)
{
    juce::StringArray paths;
    juce::FileSearchPath folders(folderText);
    for (int i = 0; i < folders.getNumPaths(); ++i)
    {
        const juce::File folder = folders[i];
        if (!isSearchableFolder(folder))
            continue;
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*.wud",
                                                      juce::File::FollowSymlinks::noCycles))
            if (isRegularFile(file))
                paths.add(file.getFullPathName());
    }
    // Our own order, not the framework's: its letter test and case folding come from the C library,
    // which sorts names outside ASCII differently on Linux and on Windows, and with the locale.
    std::vector<std::pair<std::string, juce::String>> keyed;
    keyed.reserve(static_cast<size_t>(paths.size()));
    for (const auto& path : paths)
        keyed.emplace_back(path.toStdString(), path);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return WUDCompareNatural(a.first, b.first) < 0; });
    juce::StringArray sorted;
    for (const auto& [key, path] : keyed)
        sorted.add(path);
    return sorted;
}
