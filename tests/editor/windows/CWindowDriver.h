// Drives the editor's real windows as a user would: popup menus by their keys, JUCE's own file
// chooser dialog (used here as no desktop chooser is installed) by its browser and buttons.
// Every function runs on the message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace CWindowDriver
{
// The most recently opened menu window that is showing (a submenu over its parent), if any.
juce::Component* newestMenu();
// Presses the keys in order on the newest menu window at the time of each press.
void pressMenuKeys(std::initializer_list<int> keyCodes);

// The file chooser dialog showing, if any.
juce::FileChooserDialogBox* openChooser();
juce::FileBrowserComponent* browserOf(juce::Component& dialog);
// Points the chooser at `target` (its folder, and the file's name when it is a file) and presses
// the dialog's confirming button.
void confirmChooser(juce::FileChooserDialogBox& dialog, const juce::File& target);
void cancelChooser(juce::FileChooserDialogBox& dialog);

// A press (clicks 1) or double click (clicks 2) on a component, as its mouse listeners get it.
juce::MouseEvent mouseEventOn(juce::Component& component, int clicks);
} // namespace CWindowDriver
