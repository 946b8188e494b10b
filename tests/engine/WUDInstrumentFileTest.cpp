#include "WUDInstrumentFile.h"

#include "TestTempFolder.h"
#include "WaveWriter.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
struct PathCase
{
    const char* name;
    const char* instrument;
    const char* expected;
};

TEST(WUDResolveSamplePath, ResolvesAgainstTheInstrumentFolder)
{
    const PathCase cases[] = {
        {"..\\Samples\\a.wav", "D:\\Lib\\Piano\\piano.wud", "D:\\Lib\\Samples\\a.wav"},
        // The text before the last climb is dropped, not resolved.
        {"x\\..\\a.wav", "D:\\Lib\\Piano\\piano.wud", "D:\\Lib\\a.wav"},
        {"Samples/a.wav", "C:\\Inst\\x.wud", "C:\\Inst\\Samples\\a.wav"},
        {"C:\\S\\a.wav", "C:\\Inst\\x.wud", "C:\\S\\a.wav"},
        {"Samples/a.wav", ".\\x.wud", "Samples/a.wav"},
        {"..\\a.wav", "./lib/x.wud", "..\\a.wav"},
        {"", "/lib/p.wud", ""},
        // Linux: either separator in the name, the instrument path's separator in the result.
        {"..\\Samples\\a.wav", "/lib/Piano/p.wud", "/lib/Samples/a.wav"},
        {"Samples\\Soft\\a.wav", "/lib/Piano/p.wud", "/lib/Piano/Samples/Soft/a.wav"},
        {"/abs/a.wav", "/lib/Piano/p.wud", "/abs/a.wav"},
        {"\\abs\\a.wav", "/lib/Piano/p.wud", "\\abs\\a.wav"},
        // Climbing past the top stops there.
        {"../../../a.wav", "/lib/p.wud", "/a.wav"},
        // An instrument path without a folder: the name alone, relative to the current folder.
        {"a.wav", "p.wud", "a.wav"},
        {"..\\x\\a.wav", "p.wud", "x/a.wav"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(WUDResolveSamplePath(c.name, c.instrument), c.expected)
            << c.name << " beside " << c.instrument;
}

struct StringCase
{
    std::string bytes;
    std::int32_t max;
    std::string expected;
    std::uint64_t endPosition;
};

TEST(WUDReadString, ReadsUpToTheTerminatorOrTheFieldsRoom)
{
    const std::string longText(700, 'x'); // longer than one scan block
    const StringCase cases[] = {
        {std::string("abc\0def\0", 8), 1024, "abc", 4},
        {std::string("\0abc", 4), 1024, "", 1},
        // No terminator within the room: max bytes consumed, max - 1 kept.
        {std::string("abcdef\0", 7), 3, "ab", 3},
        {std::string("abc\0", 4), 4, "abc", 4},
        {std::string("abcd\0", 5), 4, "abc", 4},
        {std::string("a", 1), 1, "", 1},
        {std::string("abc", 3), 0, "", 0},
        // The end of the input ends the string.
        {std::string("abc", 3), 1024, "abc", 3},
        {std::string(), 1024, "", 0},
        {longText + std::string("\0z", 2), 1024, longText, 701},
        {longText + std::string("\0z", 2), 600, std::string(599, 'x'), 600},
    };
    for (const StringCase& c : cases)
    {
        MByteReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(WUDReadString(reader, c.max), c.expected) << c.bytes.size() << " bytes, max " << c.max;
        EXPECT_EQ(reader.position(), c.endPosition) << c.bytes.size() << " bytes, max " << c.max;
    }
}

TEST(WUDReadString, LeavesAFileStreamJustPastTheTerminator)
{
    TestTempFolder folder;
    const std::string text = std::string(300, 'n') + std::string("\0vendor\0", 8) + "tail";
    ASSERT_TRUE(writeFileBytes(folder.path("s.bin"), FileBytes(text.begin(), text.end())));
    const WUDFileHandle file(std::fopen(folder.path("s.bin").c_str(), "rb"));
    ASSERT_NE(file, nullptr);
    MByteReader reader(file.get());
    EXPECT_EQ(WUDReadString(reader, 1024), std::string(300, 'n'));
    EXPECT_EQ(WUDReadString(reader, 1024), "vendor");
    char tail[4] = {};
    ASSERT_TRUE(reader.readExact(tail, sizeof tail));
    EXPECT_EQ(std::string(tail, 4), "tail");
}
} // namespace
