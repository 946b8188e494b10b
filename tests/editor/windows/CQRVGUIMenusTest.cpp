// The instrument and group menus shown for real (under a virtual display) and picked from with
// the keyboard, and menus that close after their editor or widget has gone.
#include "CCommandsFixture.h"
#include "CWindowDriver.h"
#include "HostEditor.h"
#include "MGroup.h"

namespace
{
using CWindowDriver::pressMenuKeys;
const int down = juce::KeyPress::downKey;
const int right = juce::KeyPress::rightKey;
const int enter = juce::KeyPress::returnKey;

class CQRVGUIMenus : public CCommandsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NE(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
    }

    // The editor in a window of its own on the desktop, as a host shows it.
    void showEditor()
    {
        openEditor();
        CMessageThread::run(
            [this]
            {
                editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
                editor->setVisible(true);
                editor->toFront(true);
            });
        // Menus close when the process loses the focus, as they do when the user clicks into
        // another application: the editor's window takes it once the display shows it.
        bool focused = false;
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (!focused && juce::Time::getMillisecondCounter() < end)
        {
            CMessageThread::run(
                [&]
                {
                    editor->getPeer()->grabFocus();
                    focused = juce::Process::isForegroundProcess();
                });
            if (!focused)
                juce::Thread::sleep(10);
        }
        ASSERT_TRUE(focused);
    }

    // Presses the label with the control id, then the keys on the menu it opened; true when a
    // menu opened.
    bool pickFromLabelMenu(int labelId, std::initializer_list<int> keys)
    {
        bool opened = false;
        CMessageThread::run(
            [&]
            {
                auto* target = labelHere(labelId);
                editor->mouseDown(CWindowDriver::mouseEventOn(*target, 1));
                opened = CWindowDriver::newestMenu() != nullptr;
                pressMenuKeys(keys);
            });
        EXPECT_TRUE(waitUntilIdle());
        return opened;
    }

    // The label with the control id; on the message thread only.
    juce::Label* labelHere(int id)
    {
        for (auto* candidate : editor->getPlayer()->labels)
            if (candidate->getProperties()["2"] == juce::var(id))
                return candidate;
        return nullptr;
    }
};
} // namespace

TEST_F(CQRVGUIMenus, TheInstrumentMenuLoadsTheEntryPickedFromItsFolderSubmenu)
{
    const auto one = addInstrument("A/one.wud", "One");
    addInstrument("A/two.wud", "Two");
    const auto three = addInstrument("B.old/three.wud", "Three");
    scanLibrary();
    showEditor();
    ASSERT_EQ(processor->getLoadedPath(), juce::String(one));

    // Down to the second submenu (B), into it, and its first (only) entry: id 3.
    ASSERT_TRUE(pickFromLabelMenu(1, {down, down, right, enter}));
    EXPECT_EQ(processor->getLoadedPath(), juce::String(three));
}

TEST_F(CQRVGUIMenus, AFlatInstrumentMenuFromAButtonLoadsThePickedEntry)
{
    addInstrument("one.wud", "One");
    const auto two = addInstrument("two.wud", "Two");
    scanLibrary();
    showEditor();
    auto* menuButton = button(1);
    ASSERT_NE(menuButton, nullptr);
    click(*menuButton);
    CMessageThread::run([] { pressMenuKeys({down, down, enter}); });
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(processor->getLoadedPath(), juce::String(two));
}

TEST_F(CQRVGUIMenus, TheGroupMenuSelectsThePickedGroup)
{
    addInstrument("one.wud", "One", 3);
    scanLibrary();
    showEditor();
    ASSERT_TRUE(pickFromLabelMenu(2, {down, down, down, enter}));
    EXPECT_EQ(instrument().getSelectedGroupIndex(), 2);
    const auto active = instrument().getActiveGroups();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0], instrument().getGroup(2));
}

TEST_F(CQRVGUIMenus, AMenuStillOpenWhenALoadRebuildsTheLayoutDoesNothing)
{
    addInstrument("one.wud", "One", 3);
    addInstrument("two.wud", "Two", 3);
    scanLibrary();
    showEditor();
    // The virtual display now and then moves the focus while a window is rebuilt, and a menu
    // closes when the focus leaves: a few tries find one that stays open through the load.
    constexpr int tries = 5;
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        CMessageThread::run(
            [this]
            {
                editor->getPeer()->grabFocus();
                editor->selectGroup(0);
                editor->mouseDown(CWindowDriver::mouseEventOn(*labelHere(2), 1));
            });
        // The other instrument loads while the menu is open: the label that opened it is rebuilt.
        processor->loadInstrument(1 - processor->getLoadedProgram(), {}, {}, false);
        ASSERT_TRUE(waitUntilIdle());
        bool stillOpen = false;
        CMessageThread::run(
            [&]
            {
                stillOpen = CWindowDriver::newestMenu() != nullptr;
                pressMenuKeys({down, down, down, enter});
            });
        ASSERT_TRUE(waitUntilIdle());
        if (!stillOpen)
            continue;
        EXPECT_EQ(instrument().getSelectedGroupIndex(), 0)
            << "the pick counted for an instrument it was not made for";
        return;
    }
    FAIL() << "the menu never stayed open through a load";
}

TEST_F(CQRVGUIMenus, AMenuStillOpenWhenTheEditorClosesDoesNothing)
{
    addInstrument("one.wud", "One");
    addInstrument("two.wud", "Two");
    scanLibrary();
    showEditor();
    CMessageThread::run(
        [this]
        {
            editor->mouseDown(CWindowDriver::mouseEventOn(*labelHere(1), 1));
            ASSERT_NE(CWindowDriver::newestMenu(), nullptr);
            deleteEditorAsHostsDo(editor);
            editor = nullptr;
            // The menu outlives the editor; picking from it must touch nothing that was freed.
            pressMenuKeys({down, down, enter});
        });
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_FALSE(processor->hasPendingJobs());
    EXPECT_NE(processor->getRequestedPath(), juce::String(folder.path("two.wud")));
}
