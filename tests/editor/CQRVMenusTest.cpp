// The instrument and group menus and the previous/next rule, built without a window.
#include "CQRVMenus.h"

#include <gtest/gtest.h>

namespace
{
// Copies of the four item fields the tests compare. They are taken while the menu still exists, so
// each vector of them outlives the temporary menu passed in.
struct MenuItemSeen
{
    int id;
    juce::String text;
    bool ticked;
    bool enabled;
};

struct SubmenuSeen
{
    juce::String name;
    std::vector<MenuItemSeen> items;
};

// Walks only the top level of the menu and expects every item to be plain. A submenu item is
// reported as a failure under its text but is still collected, so the size checks that follow also
// fail.
std::vector<MenuItemSeen> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<MenuItemSeen> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_EQ(item.subMenu, nullptr) << item.text;
        items.push_back({item.itemID, item.text, item.isTicked, item.isEnabled});
    }
    return items;
}

// Expects every top-level item to be an enabled submenu and collects each one's flat items through
// itemsOf. A plain item is reported and then skipped by the null check, so a flat menu yields an
// empty vector and failed expectations rather than a crash.
std::vector<SubmenuSeen> submenusOf(const juce::PopupMenu& menu)
{
    std::vector<SubmenuSeen> submenus;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_NE(item.subMenu, nullptr) << item.text;
        EXPECT_TRUE(item.isEnabled);
        if (item.subMenu != nullptr)
            submenus.push_back({item.text, itemsOf(*item.subMenu)});
    }
    return submenus;
}
} // namespace

// Item ids are the library index plus one, and the tick goes to the entry whose path equals the
// current path. Here the current path is "/lib/Piano.wud", index 1, so id 2 is ticked.
TEST(CQRVInstrumentMenu, OneFolderGivesAFlatListWithTheLoadedEntryTicked)
{
    const juce::StringArray paths{"/lib/Bass.wud", "/lib/Piano.wud"};
    const juce::StringArray names{"Deep Bass", "Grand"};
    const auto items = itemsOf(CQRVMakeInstrumentMenu(paths, names, "/lib/Piano.wud"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[0].text, "Deep Bass");
    EXPECT_FALSE(items[0].ticked);
    EXPECT_EQ(items[1].id, 2);
    EXPECT_EQ(items[1].text, "Grand");
    EXPECT_TRUE(items[1].ticked);
    EXPECT_TRUE(items[0].enabled && items[1].enabled);
}

TEST(CQRVInstrumentMenu, SeveralFoldersGiveSubmenusInOrderOfFirstAppearance)
{
    // Both separators occur in stored paths; B.old's extension is dropped from its name.
    const juce::StringArray paths{"/lib/A/one.wud", "/lib/A/two.wud", "C:\\lib\\B.old\\three.wud"};
    const juce::StringArray names{"One", "Two", "Three"};
    // The folder name is the last folder component up to its dot, so "C:\lib\B.old" shows as "B".
    // Submenus come in library order, so "A", which holds entries 0 and 1, comes before "B", which
    // holds entry 2.
    const auto submenus = submenusOf(CQRVMakeInstrumentMenu(paths, names, "C:\\lib\\B.old\\three.wud"));
    ASSERT_EQ(submenus.size(), 2u);
    EXPECT_EQ(submenus[0].name, "A");
    ASSERT_EQ(submenus[0].items.size(), 2u);
    EXPECT_EQ(submenus[0].items[0].id, 1);
    EXPECT_EQ(submenus[0].items[1].id, 2);
    EXPECT_FALSE(submenus[0].items[0].ticked || submenus[0].items[1].ticked);
    EXPECT_EQ(submenus[1].name, "B");
    ASSERT_EQ(submenus[1].items.size(), 1u);
    EXPECT_EQ(submenus[1].items[0].id, 3);
    EXPECT_EQ(submenus[1].items[0].text, "Three");
    EXPECT_TRUE(submenus[1].items[0].ticked);
}

// Ids stay tied to library positions whichever submenu holds them. "/x" first appears at index 0
// and collects ids 1 and 3; "/y" gets id 2 and comes second.
TEST(CQRVInstrumentMenu, InterleavedFoldersKeepLibraryOrderWithinEachSubmenu)
{
    const juce::StringArray paths{"/x/a.wud", "/y/b.wud", "/x/c.wud"};
    const auto submenus = submenusOf(CQRVMakeInstrumentMenu(paths, {"a", "b", "c"}, {}));
    ASSERT_EQ(submenus.size(), 2u);
    ASSERT_EQ(submenus[0].items.size(), 2u);
    EXPECT_EQ(submenus[0].items[0].id, 1);
    EXPECT_EQ(submenus[0].items[1].id, 3);
    EXPECT_EQ(submenus[1].items[0].id, 2);
}

TEST(CQRVInstrumentMenu, PathsDifferingOnlyInCaseAreDifferentEntries)
{
    // Two files whose names differ in case only: each item loads its own entry, and only the
    // exact path is ticked.
    const juce::StringArray paths{"/lib/a/Pad.wud", "/lib/A/pad.wud"};
    // "/lib/a" and "/lib/A" become two submenus, so folders are told apart by case. Only the item
    // whose path matches exactly, id 2, is ticked.
    const auto submenus = submenusOf(CQRVMakeInstrumentMenu(paths, {"lower", "upper"}, "/lib/A/pad.wud"));
    ASSERT_EQ(submenus.size(), 2u);
    EXPECT_EQ(submenus[0].items[0].id, 1);
    EXPECT_FALSE(submenus[0].items[0].ticked);
    EXPECT_EQ(submenus[1].items[0].id, 2);
    EXPECT_TRUE(submenus[1].items[0].ticked);
}

// No entries gives zero top-level items, neither a flat list nor submenus.
TEST(CQRVInstrumentMenu, EmptyLibraryGivesAnEmptyMenu)
{
    EXPECT_TRUE(CQRVMakeInstrumentMenu({}, {}, {}).getNumItems() == 0);
}

// CQRVMenuFolderOf cuts at the last '/' or '\', and keeps the separator only when it is the first
// character: "/x.wud" gives "/". A path with no separator comes back whole, and CQRVMenuFolderName
// then drops from the dot, giving "x". A leading dot is kept, as in ".hidden", and a root folder
// gives an empty name.
TEST(CQRVInstrumentMenu, FoldersFollowEitherSeparator)
{
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/lib/A/x.wud", "/lib/A", "A"},
        {"C:\\lib\\B.old\\x.wud", "C:\\lib\\B.old", "B"},
        {"/mixed\\dir/sub.v2\\x.wud", "/mixed\\dir/sub.v2", "sub"},
        {"/x.wud", "/", ""},
        {"\\x.wud", "\\", ""},
        {"x.wud", "x.wud", "x"},
        {"/lib/.hidden/x.wud", "/lib/.hidden", ".hidden"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CQRVMenuFolderOf(c.path), juce::String(c.folder)) << c.path;
        EXPECT_EQ(CQRVMenuFolderName(CQRVMenuFolderOf(c.path)), juce::String(c.name)) << c.path;
    }
}

// Ids run from 1 in group order and only the selected index is ticked. Index 1 ticks "Staccato",
// and -1 ticks nothing.
TEST(CQRVGroupMenu, OneItemPerGroupWithTheSelectedOneTicked)
{
    const auto items = itemsOf(CQRVMakeGroupMenu({"Sustain", "Staccato", "Pizz"}, 1));
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(items[(size_t)i].id, i + 1);
        EXPECT_EQ(items[(size_t)i].ticked, i == 1);
    }
    EXPECT_EQ(items[2].text, "Pizz");
    EXPECT_TRUE(itemsOf(CQRVMakeGroupMenu({"Only"}, -1)).front().ticked == false);
}

// A byte string that is valid UTF-8 is decoded as UTF-8; any other is read one byte per character.
// An empty name stays empty.
TEST(CQRVGroupMenu, StoredNamesReadAsUtf8ElseOneBytePerCharacter)
{
    EXPECT_EQ(CQRVGroupDisplayName("Gr\xc3\xb6\xc3\x9f"
                                   "e"),
              juce::String::fromUTF8("Gr\xc3\xb6\xc3\x9f"
                                     "e"));
    // A lone 0xE9 is no UTF-8: it is the Latin-1 e acute.
    EXPECT_EQ(CQRVGroupDisplayName("Caf\xe9"), juce::String::fromUTF8("Caf\xc3\xa9"));
    EXPECT_EQ(CQRVGroupDisplayName(""), juce::String());
}

// Every case fits this rule: current + step when it lies in 0..count-1, else -1. For example, 2 +
// 1 with count 3 gives -1, and -1 + 1 gives 0. A count of 0 or 1 leaves no neighbour at all.
TEST(CQRVStepWithin, StopsAtBothEnds)
{
    const struct
    {
        int current, step, count, expected;
    } cases[] = {
        {0, -1, 3, -1},  {0, 1, 3, 1},  {2, 1, 3, -1},
        {2, -1, 3, 1},   {-1, 1, 3, 0}, // a file from outside the library: next is the first entry
        {-1, -1, 3, -1}, {0, 1, 0, -1}, {0, 1, 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQRVStepWithin(c.current, c.step, c.count), c.expected)
            << c.current << " " << c.step << " " << c.count;
}
