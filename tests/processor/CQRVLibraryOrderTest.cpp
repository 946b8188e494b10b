// The library's order: the same on every system and in every locale, and for ASCII names the order
// that saved projects' program numbers were made in.
#include "CQRVPaths.h"
#include "TestLocaleGuard.h"
#include "WUDText.h"

#include <clocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{
int sign(int value)
{
    return (value > 0) - (value < 0);
}

class CQRVLibraryOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile("qrv-order");
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

// ASCII names keep the order the framework's natural comparison gave them, in the "C" locale that
// hosts leave in place: names alike but for case, which it left in no order, now go byte for byte.
TEST(CQRVLibraryOrderAscii, KeepsTheFrameworksNaturalOrder)
{
    const TestLocaleGuard guard;
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const std::vector<std::string> pieces{"a", "A",  "b",  "B", "z", "Z", "0", "00", "1", "2", "9",   "10",
                                          " ", "  ", "\t", "_", ".", "-", "(", "~",  "[", "@", ".wud"};
    std::mt19937 random(36);
    std::vector<std::string> names{"",
                                   " ",
                                   "Piano 2.wud",
                                   "Piano 10.wud",
                                   "piano 02.wud",
                                   "Demo.wud",
                                   "Demo External.wud",
                                   "bass.wud",
                                   "Cello.wud",
                                   "_Init.wud",
                                   "v1.9.wud",
                                   "v1.10.wud"};
    for (int n = 0; n < 500; ++n)
    {
        std::string name;
        const auto length = 1 + random() % 6;
        for (std::uint32_t i = 0; i < length; ++i)
            name += pieces[random() % pieces.size()];
        names.push_back(name);
    }
    for (const auto& a : names)
        for (const auto& b : names)
        {
            const int framework = sign(juce::String(a).compareNatural(juce::String(b), false));
            const int ours = sign(WUDCompareNatural(a, b));
            if (framework != 0)
                ASSERT_EQ(ours, framework) << "'" << a << "' | '" << b << "'";
            else
                ASSERT_EQ(ours, sign(a.compare(b))) << "'" << a << "' | '" << b << "'";
        }
}

// A library whose names begin with letters outside ASCII is listed alike in the "C" locale (where
// the C library knows no letter outside ASCII, and Linux listed "Éclair" before "Demo") and in a
// UTF-8 one, and as the Windows build lists it.
TEST_F(CQRVLibraryOrder, ListsNamesOutsideAsciiAlikeInEveryLocale)
{
    juce::StringArray names;
    for (const char* name : {"Demo External.wud", "Demo.wud", "Piano 2.wud", "piano 10.wud", "Zither.wud",
                             "Éclair.wud", "Ölfass.wud", "Σοφία.wud", "Жалейка.wud", "琴.wud"})
        names.add(juce::String::fromUTF8(name));
    for (const auto& name : names)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("x")) << name;
    const TestLocaleGuard guard;
    for (const char* locale : {"C", "C.UTF-8", "en_US.UTF-8"})
    {
        if (std::setlocale(LC_ALL, locale) == nullptr)
            continue; // not on this system
        juce::StringArray listed;
        for (const auto& path : CQRVFindInstrumentFiles(folder.getFullPathName()))
            listed.add(CQRVFileNameOf(path));
        EXPECT_EQ(listed.joinIntoString("|"), names.joinIntoString("|")) << "in " << locale;
    }
}
