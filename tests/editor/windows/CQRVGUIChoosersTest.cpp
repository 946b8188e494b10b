// The three file choosers shown for real (under a virtual display): "Load Instrument" from its
// button, "Open Instrument" from a double click on the instrument label, which remembers its
// folder, and "Locate instrument folder" from the empty-library panel.
#include "CCommandsFixture.h"
#include "CQRVPaths.h"
#include "CWindowDriver.h"

namespace
{
// A fixture that opens the three choosers through the editor and answers them on the message
// thread. Meanwhile the test thread waits for each chooser to appear and for the work it starts to
// finish.
class CQRVGUIChoosers : public CCommandsFixture
{
protected:
    void SetUp() override
    {
        // The choosers are real windows, so a display must exist.
        ASSERT_NE(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
        // When a platform dialog exists the framework opens that one instead, and CWindowDriver
        // cannot find or answer it.
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "a desktop file chooser is installed; only the framework's own can be driven";
        // The settings file is the test program's: start as after a fresh installation.
        processor->getSettings()->removeValue("load instrument");
    }

    // The chooser showing now; null after a few seconds without one.
    juce::FileChooserDialogBox* waitForChooser()
    {
        juce::FileChooserDialogBox* dialog = nullptr;
        // Polls from the test thread in 5 ms sleeps for up to 5000 ms, looking for a chooser on
        // the message thread each time.
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (dialog == nullptr && juce::Time::getMillisecondCounter() < end)
        {
            CMessageThread::run([&] { dialog = CWindowDriver::openChooser(); });
            if (dialog == nullptr)
                juce::Thread::sleep(5);
        }
        return dialog;
    }

    // Double-clicks the instrument label and answers the chooser with `file` (none: cancel).
    // Returns the folder the chooser started in.
    juce::File openInstrument(const juce::File& file)
    {
        CMessageThread::run(
            [this]
            {
                // Only labels whose property "2" is 1 are double-clicked. The click goes to the
                // editor, with the event aimed at the label.
                for (auto* label : editor->getPlayer()->labels)
                    if (label->getProperties()["2"] == juce::var(1))
                        editor->mouseDoubleClick(CWindowDriver::mouseEventOn(*label, 2));
            });
        return answer("Open Instrument", file);
    }

    juce::File answer(const juce::String& title, const juce::File& file)
    {
        auto* dialog = waitForChooser();
        if (dialog == nullptr)
        {
            ADD_FAILURE() << "no chooser for " << title;
            return {};
        }
        juce::File start;
        CMessageThread::run(
            [&]
            {
                EXPECT_EQ(dialog->getName(), title);
                // The browser's root is read before answering, because answering may close the
                // dialog.
                start = CWindowDriver::browserOf(*dialog)->getRoot();
                // A default File means cancel; any other file is confirmed as the choice.
                if (file == juce::File())
                    CWindowDriver::cancelChooser(*dialog);
                else
                    CWindowDriver::confirmChooser(*dialog, file);
            });
        // Flushing lets the message thread finish what the answer set off, and waitUntilIdle then
        // waits until the fixture reports itself idle.
        CMessageThread::flush();
        EXPECT_TRUE(waitUntilIdle());
        return start;
    }

    juce::String remembered() { return processor->getSettings()->getValue("load instrument"); }

    static juce::File pluginFolder()
    {
        // The plugin folder is the parent of the default library folder for the plugin module.
        return juce::File(CQRVDefaultLibraryFolder(CQRV::getPluginModulePath())).getParentDirectory();
    }
};
} // namespace

TEST_F(CQRVGUIChoosers, OpenInstrumentStartsInThePluginFolderThenWhereItsLastFileWas)
{
    addInstrument("one.wud", "One");
    const juce::File far(addInstrument("sub/far.wud", "Far"));
    scanLibrary();
    openEditor();
    const auto first = processor->getLoadedPath();

    // Before anything is remembered, the chooser starts in the plugin folder.
    EXPECT_EQ(openInstrument({}), pluginFolder());
    EXPECT_EQ(processor->getLoadedPath(), first) << "cancelled: nothing changes";
    EXPECT_EQ(remembered(), "");

    EXPECT_EQ(openInstrument(far), pluginFolder());
    EXPECT_EQ(processor->getLoadedPath(), far.getFullPathName());
    // Only a confirmed open stores the file's folder under "load instrument", and the next open
    // starts there.
    EXPECT_EQ(remembered(), far.getParentDirectory().getFullPathName());

    EXPECT_EQ(openInstrument({}), far.getParentDirectory());
}

TEST_F(CQRVGUIChoosers, LoadInstrumentStartsInThePluginFolderAndRemembersNothing)
{
    addInstrument("one.wud", "One");
    const juce::File two(addInstrument("sub/two.wud", "Two"));
    scanLibrary();
    openEditor();
    // Buttons are found by index, and 3 is the one that opens the load chooser.
    auto* loadButton = button(3);
    ASSERT_NE(loadButton, nullptr);

    click(*loadButton);
    EXPECT_EQ(answer("Load Instrument", two), pluginFolder());
    EXPECT_EQ(processor->getLoadedPath(), two.getFullPathName());
    EXPECT_EQ(remembered(), "");

    // The load rebuilt the layout, and with it the button.
    loadButton = button(3);
    ASSERT_NE(loadButton, nullptr);
    click(*loadButton);
    EXPECT_EQ(answer("Load Instrument", {}), pluginFolder());
}

TEST_F(CQRVGUIChoosers, TheEmptyLibraryPanelLocatesAFolderAndShowsItsFirstInstrument)
{
    const auto first = addInstrument("lib/a.wud", "A");
    addInstrument("lib/b.wud", "B");
    openEditor(false);
    juce::Button* chooseFolder = nullptr;
    CMessageThread::run(
        [&]
        {
            ASSERT_NE(editor->getNoInstrumentsPanel(), nullptr);
            for (auto* child : editor->getNoInstrumentsPanel()->getChildren())
                if (auto* candidate = dynamic_cast<juce::Button*>(child))
                    chooseFolder = candidate;
        });
    ASSERT_NE(chooseFolder, nullptr);

    click(*chooseFolder);
    // The folder chooser starts in CMessageThread::home(). Confirming lib loads its two
    // instruments and then the first of them.
    EXPECT_EQ(answer("Locate instrument folder", juce::File(folder.path("lib"))), CMessageThread::home());
    EXPECT_EQ(processor->getNumPrograms(), 2);
    EXPECT_EQ(processor->getLoadedPath(), juce::String(first));
    CMessageThread::run(
        [this]
        {
            EXPECT_FALSE(editor->getNoInstrumentsPanel()->isVisible());
            EXPECT_TRUE(editor->getPlayer()->isVisible());
            EXPECT_FALSE(editor->getPlayer()->widgets.isEmpty());
        });
}

TEST_F(CQRVGUIChoosers, AChooserOpenWhenTheEditorClosesGoesWithIt)
{
    addInstrument("one.wud", "One");
    scanLibrary();
    openEditor();
    const auto loaded = processor->getLoadedPath();
    // button(3) is the same load button used in the test above.
    click(*button(3));
    ASSERT_NE(waitForChooser(), nullptr);
    // The chooser is never answered; the editor closes with it still open.
    closeEditor();
    CMessageThread::flush();
    CMessageThread::run([] { EXPECT_EQ(CWindowDriver::openChooser(), nullptr); });
    EXPECT_EQ(processor->getLoadedPath(), loaded);
}
