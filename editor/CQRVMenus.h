// The editor's popup menus and the rule of its previous and next buttons, apart from the window
// so that they can be built and checked without one.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <string>
#include <vector>

// The folder an instrument menu files a path under: the text before its last "\" or "/"; the
// separator itself when that is the path's first and only one; the whole path when it has none.
juce::String CQRVMenuFolderOf(const juce::String& path);
// A submenu's name: the folder's last element without its extension ("B.old" gives "B").
juce::String CQRVMenuFolderName(const juce::String& folder);

// The instrument menu for the library list `paths` with their display names `names` (same
// order): item j + 1 loads entry j. One folder gives a flat list; several give one submenu per
// folder in order of first appearance, each with its entries in library order. The entry equal
// to `loadedPath` (exact comparison: file names here are case-sensitive) is ticked.
juce::PopupMenu CQRVMakeInstrumentMenu(const juce::StringArray& paths, const juce::StringArray& names,
                                       const juce::String& loadedPath);

// The group menu: item i + 1 selects group i; the selected group is ticked.
juce::PopupMenu CQRVMakeGroupMenu(const juce::StringArray& groupNames, int selectedIndex);

// A group name as stored (UTF-8 in files written by current tools; older ones may hold single-byte
// text, which is then taken one byte per character).
juce::String CQRVGroupDisplayName(const std::string& stored);

// The index `step` away from `current` within 0 .. count - 1, or -1 past either end: the
// previous and next buttons stop at the ends instead of wrapping around.
int CQRVStepWithin(int current, int step, int count);
