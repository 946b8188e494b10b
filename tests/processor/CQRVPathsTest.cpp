/*
 * Tests for the path helpers in CQRVPaths.h: naming the default instrument library folder,
 * splitting paths on either kind of separator, collecting instrument files from a
 * semicolon-separated folder list, and finding a missing file by name below given folders. The
 * fixture gives each test a fresh temporary folder, which TearDown removes. Tests then build their
 * file tree inside it with touch.
 */
#include "CQRVPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

class CQRVPathsFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile("qrv-paths");
        // A fatal failure here skips the test body, so no test runs without its folder.
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // The parent folder is created first so nested paths such as "two/sub/Zither.wud" work, and
    // the file gets content so it is a regular file.
    juce::File touch(const juce::String& relative)
    {
        auto file = folder.getChildFile(relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText("x");
        return file;
    }

    juce::File folder;
};

TEST(CQRVPaths, DefaultLibraryFolderSitsBesideThePluginFile)
{
    struct Case
    {
        const char* module;
        const char* expected;
    };
    // The library folder sits beside the outermost .vst3 bundle, or beside the file itself, and
    // takes the module's stem. For example "/a/X.vst3/Contents/aarch64-linux/X.so" gives
    // "/a/X.instruments".
    const Case cases[] = {
        {"/plugins/QRVWin.vst3/Contents/x86_64-linux/QRVWin.so", "/plugins/QRVWin.instruments"},
        {"/plugins/QRVWin.so", "/plugins/QRVWin.instruments"},
        {"/plugins/QRVWin", "/plugins/QRVWin.instruments"},
        {"/my.plugins/QRVWin.so", "/my.plugins/QRVWin.instruments"},
        {"/a/X.vst3/Contents/aarch64-linux/X.so", "/a/X.instruments"},
        {"/plugins/QRVWin.vst3/Contents/x86_64-win/QRVWin.vst3", "/plugins/QRVWin.instruments"},
        // A folder that merely looks like a bundle's inside is taken as it is.
        {"/a/Contents/x86_64-linux/X.so", "/a/Contents/x86_64-linux/X.instruments"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQRVDefaultLibraryFolder(c.module), c.expected) << c.module;
    EXPECT_TRUE(CQRVDefaultLibraryFolder({}).isEmpty())
        << "no module path must not give a folder at the root";
}

TEST(CQRVPaths, SplitsOnBothSeparators)
{
    EXPECT_EQ(CQRVFileNameOf("C:\\Samples\\Piano\\a.wav"), "a.wav");
    EXPECT_EQ(CQRVFileNameOf("/lib/Samples/a.wav"), "a.wav");
    // With mixed separators, the last one of either kind ends the parent.
    EXPECT_EQ(CQRVFileNameOf("C:\\Samples/x\\b.wav"), "b.wav");
    EXPECT_EQ(CQRVFileNameOf("plain.wav"), "plain.wav");
    EXPECT_EQ(CQRVParentOf("/lib/Samples/a.wav"), "/lib/Samples");
    EXPECT_EQ(CQRVParentOf("C:\\S\\a.wav"), "C:\\S");
    EXPECT_TRUE(CQRVParentOf("a.wav").isEmpty());
}

TEST_F(CQRVPathsFolder, InstrumentFilesAreSortedNaturallyAcrossFolders)
{
    touch("one/Piano 10.wud");
    touch("one/Piano 2.wud");
    touch("one/bass.wud");
    touch("one/Cello.wud");
    touch("one/notes.txt");
    touch("two/sub/Zither.wud");
    touch("two/Accordion.wud");
    // "two" is listed first, yet "one" comes first in the result, so the sort spans all folders.
    // It ignores case ("bass" before "Cello"), orders numbers by value (2 before 10), drops ".txt"
    // and includes subfolders.
    const auto paths = CQRVFindInstrumentFiles(folder.getChildFile("two").getFullPathName() + ";" +
                                               folder.getChildFile("one").getFullPathName());
    juce::StringArray names;
    for (const auto& path : paths)
        names.add(path.fromFirstOccurrenceOf(folder.getFullPathName() + "/", false, false));
    EXPECT_EQ(names.joinIntoString("|"), "one/bass.wud|one/Cello.wud|one/Piano 2.wud|one/Piano 10.wud|"
                                         "two/Accordion.wud|two/sub/Zither.wud");
}

TEST_F(CQRVPathsFolder, ScanSurvivesALinkCycleAndSkipsNonRegularFiles)
{
    touch("lib/a.wud");
    const auto lib = folder.getChildFile("lib");
    // "loop" points back at lib, so following links while recursing would never end.
    ASSERT_TRUE(lib.createSymbolicLink(lib.getChildFile("loop"), true));
    // This FIFO ends in ".wud" but must still be skipped.
    ASSERT_EQ(::mkfifo(lib.getChildFile("pipe.wud").getFullPathName().toRawUTF8(), 0600), 0);
    const auto paths = CQRVFindInstrumentFiles(lib.getFullPathName());
    ASSERT_EQ(paths.size(), 1) << paths.joinIntoString(" ");
    EXPECT_TRUE(paths[0].endsWith("/lib/a.wud"));
    EXPECT_TRUE(CQRVFindInstrumentFiles(folder.getChildFile("missing").getFullPathName()).isEmpty());
}

TEST_F(CQRVPathsFolder, FindsAMissingSampleBelowItsFolderButNeverSearchesTheRoot)
{
    const auto sample = touch("Samples/Piano/deep/a.wav");
    EXPECT_EQ(CQRVFindFileInFolders(folder.getChildFile("Samples").getFullPathName(), "a.wav"),
              sample.getFullPathName());
    EXPECT_TRUE(CQRVFindFileInFolders(folder.getChildFile("Samples").getFullPathName(), "b.wav").isEmpty());
    // An empty list or the root alone yields nothing.
    EXPECT_TRUE(CQRVFindFileInFolders("/", "a.wav").isEmpty());
    EXPECT_TRUE(CQRVFindFileInFolders("", "a.wav").isEmpty());
    // The nonexistent entry is passed over and the next folder is searched.
    EXPECT_EQ(CQRVFindFileInFolders("/nonexistent;" + folder.getFullPathName(), "a.wav"),
              sample.getFullPathName());
}
