/*
 * Finds popup menus and JUCE file chooser dialogs among the desktop's top-level windows and drives
 * them through their own components. Menus are told apart by the component name "menu", dialogs by
 * their type; both searches walk the desktop from the last index down and return the first one
 * showing. Inside a dialog, a depth-first search of the child tree finds the file browser and the
 * buttons. confirmChooser points the browser at a folder or a file and then clicks the button
 * whose text is the browser's action verb. mouseEventOn builds a left-button event at a
 * component's centre.
 */
#include "CWindowDriver.h"

namespace
{
// The search is depth-first and pre-order: a matching child wins over anything beneath it, and an
// earlier sibling's whole subtree is searched before a later sibling. It returns null when nothing
// matches.
template <typename Wanted>
Wanted* findChild(juce::Component& root, const std::function<bool(Wanted&)>& matches)
{
    for (auto* child : root.getChildren())
    {
        if (auto* wanted = dynamic_cast<Wanted*>(child); wanted != nullptr && matches(*wanted))
            return wanted;
        if (auto* found = findChild<Wanted>(*child, matches))
            return found;
    }
    return nullptr;
}

juce::Button* buttonLabelled(juce::Component& root, const juce::String& text)
{
    return findChild<juce::Button>(root,
                                   [&text](juce::Button& button) { return button.getButtonText() == text; });
}
} // namespace

juce::Component* CWindowDriver::newestMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* component = desktop.getComponent(i);
            component->getName() == "menu" && component->isShowing())
            return component;
    return nullptr;
}

void CWindowDriver::pressMenuKeys(std::initializer_list<int> keyCodes)
{
    // The newest menu is looked up again before each key, so a right arrow that opens a submenu
    // sends the keys after it to the submenu. A key pressed while no menu is showing is dropped.
    for (int key : keyCodes)
        if (auto* menu = newestMenu())
            menu->keyPressed(juce::KeyPress(key));
}

juce::FileChooserDialogBox* CWindowDriver::openChooser()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i)))
            if (dialog->isShowing())
                return dialog;
    return nullptr;
}

juce::FileBrowserComponent* CWindowDriver::browserOf(juce::Component& dialog)
{
    return findChild<juce::FileBrowserComponent>(dialog, [](auto&) { return true; });
}

void CWindowDriver::confirmChooser(juce::FileChooserDialogBox& dialog, const juce::File& target)
{
    auto* browser = browserOf(dialog);
    // With no browser in the dialog, nothing is set and no button is pressed.
    if (browser == nullptr)
        return;
    if (target.isDirectory())
    {
        browser->setRoot(target);
    }
    else
    {
        // For a file, the browser shows its parent folder and the name is typed into the name box.
        // A folder becomes the root itself, with no file name.
        browser->setRoot(target.getParentDirectory());
        browser->setFileName(target.getFileName());
    }
    // If no button's text equals the action verb, nothing is clicked and the dialog stays open.
    if (auto* confirm = buttonLabelled(dialog, browser->getActionVerb()))
        confirm->triggerClick();
}

void CWindowDriver::cancelChooser(juce::FileChooserDialogBox& dialog)
{
    if (auto* cancel = buttonLabelled(dialog, "Cancel"))
        cancel->triggerClick();
}

juce::MouseEvent CWindowDriver::mouseEventOn(juce::Component& component, int clicks)
{
    // The point is in the component's own coordinates, so a 100 x 20 label is pressed at (50, 10).
    const juce::Point<float> centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // Pressure is 1, and orientation, rotation and tilt are 0. The component is both the event's
    // component and its originator. The mouse-down position and time equal the event's own, and
    // the event is marked as not dragged.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &component, &component, now, centre, now, clicks, false);
}
