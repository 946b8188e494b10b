/*
 * Builds the instrument and group popup menus from plain lists of paths and names, turns a stored
 * group name into text, and steps an index without wrapping. Item ids are the list index plus one,
 * so the editor's callbacks subtract one and treat 0 as a dismissed menu.
 */
#include "CQRVMenus.h"

namespace
{
int lastSeparator(const juce::String& path)
{
    // Both separators count, so Windows and POSIX paths are filed the same way; the result is -1
    // when the path has neither.
    return juce::jmax(path.lastIndexOfChar('\\'), path.lastIndexOfChar('/'));
}

void addInstrumentItem(juce::PopupMenu& menu, int index, const juce::StringArray& paths,
                       const juce::StringArray& names, const juce::String& loadedPath)
{
    menu.addItem(index + 1, names[index], true, paths[index] == loadedPath);
}
} // namespace

juce::String CQRVMenuFolderOf(const juce::String& path)
{
    const int separator = lastSeparator(path);
    if (separator < 0)
        return path;
    if (separator == 0)
        return path.substring(0, 1);
    return path.substring(0, separator);
}

juce::String CQRVMenuFolderName(const juce::String& folder)
{
    const juce::String name = folder.substring(lastSeparator(folder) + 1);
    const int dot = name.lastIndexOfChar('.');
    // Requiring dot > 0 keeps a name that only starts with a dot, such as ".lib", whole.
    return dot > 0 ? name.substring(0, dot) : name;
}

juce::PopupMenu CQRVMakeInstrumentMenu(const juce::StringArray& paths, const juce::StringArray& names,
                                       const juce::String& loadedPath)
{
    juce::StringArray folders;
    std::vector<std::vector<int>> entries;
    // folders and entries grow together, so slot k of one always matches slot k of the other.
    for (int i = 0; i < paths.size(); ++i)
    {
        const juce::String folder = CQRVMenuFolderOf(paths[i]);
        int slot = folders.indexOf(folder);
        if (slot < 0)
        {
            slot = folders.size();
            folders.add(folder);
            entries.emplace_back();
        }
        entries[(size_t)slot].push_back(i);
    }

    juce::PopupMenu menu;
    if (folders.size() == 1)
    {
        for (int i : entries.front())
            addInstrumentItem(menu, i, paths, names, loadedPath);
        return menu;
    }
    for (int slot = 0; slot < folders.size(); ++slot)
    {
        juce::PopupMenu submenu;
        for (int i : entries[(size_t)slot])
            addInstrumentItem(submenu, i, paths, names, loadedPath);
        menu.addSubMenu(CQRVMenuFolderName(folders[slot]), submenu, true);
    }
    return menu;
}

juce::PopupMenu CQRVMakeGroupMenu(const juce::StringArray& groupNames, int selectedIndex)
{
    juce::PopupMenu menu;
    for (int i = 0; i < groupNames.size(); ++i)
        menu.addItem(i + 1, groupNames[i], true, i == selectedIndex);
    return menu;
}

juce::String CQRVGroupDisplayName(const std::string& stored)
{
    if (juce::CharPointer_UTF8::isValidString(stored.data(), (int)stored.size()))
        return juce::String::fromUTF8(stored.data(), (int)stored.size());
    juce::String text;
    // Each byte becomes the character with the same code, 0 to 255.
    for (unsigned char byte : stored)
        text += juce::String::charToString((juce::juce_wchar)byte);
    return text;
}

int CQRVStepWithin(int current, int step, int count)
{
    const int target = current + step;
    // isPositiveAndBelow also rejects every target when count is 0.
    return juce::isPositiveAndBelow(target, count) ? target : -1;
}
