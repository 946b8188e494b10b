// What the editor does when the user clicks a layout button, presses or double-clicks a layout
// label, picks from its instrument and group menus or answers one of its file choosers.
//
// Menus and choosers are asynchronous: the editor keeps running while they are open, and the
// host may close it, a load may finish (rebuilding the layout) or a rescan may replace the
// library meanwhile. A handler that resumes afterwards therefore first checks that its editor
// and the widget that opened it still exist and that no load is pending.
#include "CQRVGUI.h"

#include "CControlBinding.h"
#include "CParameterEcho.h"
#include "CPlayerGUI.h"
#include "CQRV.h"
#include "CQRVMenus.h"
#include "CQRVPaths.h"
#include "CQRVWebAddress.h"
#include "MGroup.h"
#include "MMidiEvent.h"
#include "WUDFiles.h"

namespace
{
// The numeric ids that buttons carry in their property "2" and that controlIdOf reports for
// labels; runCommand, mouseDown and mouseDoubleClick dispatch on these exact values.
enum Command
{
    instrumentMenuCommand = 1,
    groupMenuCommand = 2,
    loadFileCommand = 3,
    previousProgramCommand = 4,
    nextProgramCommand = 5,
    previousGroupCommand = 6,
    nextGroupCommand = 7,
    allNotesOffCommand = 9,
    noteCommand = 10,
    websiteCommand = 11,
    releaseTriggerCommand = 100,
    muteCommand = 101,
    groupActiveCommand = 102,
};

// Settings key holding the parent folder of the last file opened through the double-click chooser;
// only that chooser reads or writes it.
const char* const rememberedFolderKey = "load instrument";
const char* const instrumentPattern = "*.wud";

// The folder that holds the plug-in file (the bundle, on this platform).
juce::File pluginFolder()
{
    // With no default library folder the home directory is the start; otherwise choosers start one
    // level above the library folder.
    const juce::String library = CQRVDefaultLibraryFolder(CQRV::getPluginModulePath());
    if (library.isEmpty())
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    return juce::File(library).getParentDirectory();
}

} // namespace

void CQRVGUI::buttonClicked(juce::Button* button)
{
    // A string id makes the button a link: its text is opened as a web address and no command
    // runs. An id that is neither string nor int is ignored.
    const juce::var& id = button->getProperties()["2"];
    if (id.isString())
    {
        CQRVOpenWebAddress(id.toString());
        return;
    }
    if (!id.isInt())
        return;
    const int command = static_cast<int>(id);
    // Toggleable buttons go through both steps: runCommand handles the group and note commands,
    // then switchEffect writes an effect switch if the id maps to one and returns otherwise.
    runCommand(*button, command);
    if (button->isToggleable())
        switchEffect(*button, command);
}

void CQRVGUI::runCommand(juce::Button& button, int command)
{
    auto& instrument = audioProcessor.getInstrument();
    switch (command)
    {
    case instrumentMenuCommand:
        showInstrumentMenu(button);
        break;
    case groupMenuCommand:
        showGroupMenu(button);
        break;
    case loadFileCommand:
        chooseInstrumentFile("Load Instrument", pluginFolder(), button, false);
        break;
    case previousProgramCommand:
    case nextProgramCommand:
    {
        // The program buttons stop at the ends: with 5 programs and program 4 loaded, next gives
        // CQRVStepWithin(4, 1, 5) = -1 and nothing loads, while previous loads 3.
        const int step = command == nextProgramCommand ? 1 : -1;
        const int target =
            CQRVStepWithin(audioProcessor.getLoadedProgram(), step, audioProcessor.getNumPrograms());
        if (target >= 0)
            audioProcessor.loadInstrument(target, {}, {}, false);
        break;
    }
    case previousGroupCommand:
    case nextGroupCommand:
        // Group stepping reads the instrument's groups, so it does nothing while a load or restore
        // is pending.
        if (canReadInstrument())
        {
            const int step = command == nextGroupCommand ? 1 : -1;
            selectGroup(CQRVStepWithin(instrument.getSelectedGroupIndex(), step, instrument.getNumGroups()));
        }
        break;
    case allNotesOffCommand:
        // Carried out by the audio thread at the start of its next block.
        instrument.releaseAllVoices(false, true);
        break;
    case noteCommand:
        // Held note buttons (those that do not toggle) play through buttonStateChanged.
        if (button.getClickingTogglesState())
        {
            // The note comes from property "10" and is cast to an 8-bit value, so a number above
            // 255 wraps. The toggle has already flipped when the click arrives, so on means a
            // note-on at noteButtonVelocity on channel 0.
            const int note = static_cast<juce::uint8>(static_cast<int>(button.getProperties()["10"]));
            if (button.getToggleState())
                instrument.addMidiEvent(WUDMidiNoteOn, 0, note, noteButtonVelocity, -1);
            else
                instrument.addMidiEvent(WUDMidiNoteOff, 0, note, 0, -1);
        }
        break;
    case websiteCommand:
        // Without a built player the button does nothing.
        if (playerGUI != nullptr)
            CQRVOpenWebAddress(playerGUI->website);
        break;
    case releaseTriggerCommand:
    case muteCommand:
    case groupActiveCommand:
        if (canReadInstrument())
            switchGroups(button, command);
        break;
    default:
        break;
    }
}

void CQRVGUI::switchGroups(juce::Button& button, int command)
{
    auto& instrument = audioProcessor.getInstrument();
    // The button has already toggled, so its state is the new value for every target group.
    const bool on = button.getToggleState();
    // Every group the button's mask selects gets the same change: the release trigger and mute
    // flags are stored as 1 or 0, while the active switch goes through the instrument.
    for (MGroup* group : binding.getTargetGroups(CGroupMask::of(button)))
    {
        if (command == releaseTriggerCommand)
            WUDStoreField(group->params.releaseTrigger, on ? 1 : 0);
        else if (command == muteCommand)
            WUDStoreField(group->params.muted, on ? 1 : 0);
        else if (on)
            instrument.activateGroup(group);
        else
            instrument.deactivateGroup(group);
    }
}

void CQRVGUI::switchEffect(juce::Button& button, int command)
{
    if (!canReadInstrument())
        return;
    auto& instrument = audioProcessor.getInstrument();
    auto* field = CControlBinding::effectSwitchField(instrument.params, command);
    // A null field means the command has no effect switch, and the click ends here.
    if (field == nullptr)
        return;
    const std::int32_t value = button.getToggleState() ? 1 : 0;
    WUDStoreField(*field, value);
    // The parameters are updated only after the field is stored, so the update sees the new value.
    instrument.updateParameters();
    // The host's switch of the same effect would otherwise keep, show and later restore its old
    // value.
    CParameterEcho(audioProcessor).instrumentFieldEdited(command, static_cast<float>(value));
}

void CQRVGUI::mouseDown(const juce::MouseEvent& event)
{
    if (event.eventComponent == nullptr)
        return;
    // Labels open their menus on press rather than through a button listener; any other id is
    // ignored.
    const int command = CControlBinding::controlIdOf(*event.eventComponent);
    if (command == instrumentMenuCommand)
        showInstrumentMenu(*event.eventComponent);
    else if (command == groupMenuCommand)
        showGroupMenu(*event.eventComponent);
}

void CQRVGUI::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.eventComponent == nullptr ||
        CControlBinding::controlIdOf(*event.eventComponent) != instrumentMenuCommand)
        return;
    const juce::String remembered = audioProcessor.getSettings() != nullptr
                                        ? audioProcessor.getSettings()->getValue(rememberedFolderKey)
                                        : "";
    // Without settings, or when the stored value is not an absolute path, the chooser starts at
    // pluginFolder().
    const juce::File start = juce::File::isAbsolutePath(remembered) ? juce::File(remembered) : pluginFolder();
    // Only this chooser passes true, so only opens started by a double-click record their folder.
    chooseInstrumentFile("Open Instrument", start, *event.eventComponent, true);
}

bool CQRVGUI::mayResume(const juce::Component::SafePointer<juce::Component>& source) const
{
    // A SafePointer turns null once its component is deleted, which is how a closed or rebuilt
    // widget is detected.
    return source != nullptr && !audioProcessor.hasPendingJobs();
}

void CQRVGUI::showInstrumentMenu(juce::Component& source)
{
    const juce::StringArray paths = audioProcessor.getInstrumentPaths();
    juce::StringArray names;
    for (const auto& path : paths)
        names.add(audioProcessor.getInstrumentName(path));
    auto menu = CQRVMakeInstrumentMenu(paths, names, audioProcessor.getLoadedPath());
    // The paths are copied into the callback so that, after the menu closes, the chosen entry can
    // be checked against the library as it is then.
    menu.showMenuAsync(
        juce::PopupMenu::Options(),
        [editor = SafePointer<CQRVGUI>(this), from = SafePointer<juce::Component>(&source), paths](int result)
        {
            // Results are item ids, index + 1, so a result of 0 or less never loads.
            if (editor == nullptr || result <= 0 || !editor->mayResume(from))
                return;
            // A rescan may have replaced the library while the menu was open.
            const int index = result - 1;
            // Example: picking item 3 loads index 2 only if entry 2 still has the same path it had
            // when the menu opened.
            if (editor->audioProcessor.getInstrumentPaths()[index] == paths[index])
                editor->audioProcessor.loadInstrument(index, {}, {}, false);
        });
}

void CQRVGUI::showGroupMenu(juce::Component& source)
{
    // Building the list reads group names, so the menu does not open while a load or restore is
    // pending.
    if (!canReadInstrument())
        return;
    const auto& instrument = audioProcessor.getInstrument();
    juce::StringArray names;
    for (int i = 0; i < instrument.getNumGroups(); ++i)
        names.add(CQRVGroupDisplayName(instrument.getGroup(i)->name));
    auto menu = CQRVMakeGroupMenu(names, instrument.getSelectedGroupIndex());
    menu.showMenuAsync(
        juce::PopupMenu::Options(),
        [editor = SafePointer<CQRVGUI>(this), from = SafePointer<juce::Component>(&source)](int result)
        {
            // A load that finished meanwhile rebuilt the layout, so `from` is gone.
            if (editor != nullptr && result > 0 && editor->mayResume(from))
                editor->selectGroup(result - 1);
        });
}

void CQRVGUI::chooseInstrumentFile(const juce::String& title, const juce::File& start,
                                   juce::Component& source, bool remember)
{
    // The editor holds the chooser because launchAsync returns at once and the dialog must outlive
    // this call; a new chooser replaces any earlier one.
    fileChooser = std::make_unique<juce::FileChooser>(title, start, instrumentPattern, true);
    fileChooser->launchAsync(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [editor = SafePointer<CQRVGUI>(this), from = SafePointer<juce::Component>(&source),
         remember](const juce::FileChooser& chooser)
        {
            const juce::File chosen = chooser.getResult();
            // A result equal to an empty File means the chooser was cancelled.
            if (editor == nullptr || chosen == juce::File() || !editor->mayResume(from))
                return;
            // The file is passed by path with index -1, unlike the menu, which passes a library
            // index and no path.
            editor->audioProcessor.loadInstrument(-1, chosen.getFullPathName(), {}, false);
            // The folder is recorded after the load is requested, and only for a chooser started
            // with remember set.
            if (auto* settings = editor->audioProcessor.getSettings(); settings != nullptr && remember)
                settings->setValue(rememberedFolderKey, chosen.getParentDirectory().getFullPathName());
        });
}

void CQRVGUI::chooseInstrumentFolder()
{
    // An empty pattern together with the directory flag makes this a folder picker starting in the
    // home directory.
    fileChooser = std::make_unique<juce::FileChooser>(
        "Locate instrument folder", juce::File::getSpecialLocation(juce::File::userHomeDirectory), "", true);
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode |
                                 juce::FileBrowserComponent::canSelectDirectories,
                             [editor = SafePointer<CQRVGUI>(this)](const juce::FileChooser& chooser)
                             {
                                 const juce::String folder = chooser.getResult().getFullPathName();
                                 // There is no source widget to check here, so only the
                                 // pending-job test and a real folder on disk gate the change.
                                 if (editor == nullptr || editor->audioProcessor.hasPendingJobs() ||
                                     folder.isEmpty() || !WUDIsFolder(folder.toStdString()))
                                     return;
                                 editor->audioProcessor.setInstrumentFolder(folder);
                             });
}
