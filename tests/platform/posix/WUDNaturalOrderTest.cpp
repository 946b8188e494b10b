// The natural order's case folding, made from Unicode's tables and shared by every build, brings
// together exactly the letters that the POSIX backend of WUDEqualsIgnoringCase takes as one.
#include "WUDText.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <string>
#include <wctype.h>

namespace
{
std::string utf8(char32_t c)
{
    std::string text;
    if (c < 0x80)
        text += static_cast<char>(c);
    else if (c < 0x800)
    {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

// True when the natural order takes the two characters as one letter: then digits after them
// decide, whichever way round they stand; otherwise the characters do, both ways alike.
bool orderFoldsTogether(char32_t a, char32_t b)
{
    const bool first = WUDCompareNatural(utf8(a) + "2", utf8(b) + "1") > 0;
    const bool second = WUDCompareNatural(utf8(a) + "1", utf8(b) + "2") > 0;
    return first != second;
}
} // namespace

// Every character against its upper- and lowercase in the C library's C.UTF-8 tables, the tables
// the POSIX backend folds with.
TEST(WUDCompareNaturalPosix, FoldsAsTheCaseBlindComparisonDoes)
{
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        GTEST_SKIP() << "no C.UTF-8 locale: the case-blind comparison folds ASCII only";
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
    {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        for (const wint_t other :
             {::towupper_l(static_cast<wint_t>(c), locale), ::towlower_l(static_cast<wint_t>(c), locale)})
        {
            const auto b = static_cast<char32_t>(other);
            if (b == c)
                continue;
            EXPECT_EQ(orderFoldsTogether(c, b), WUDEqualsIgnoringCase(utf8(c), utf8(b)))
                << std::hex << "U+" << static_cast<unsigned>(c) << " and U+" << static_cast<unsigned>(b);
        }
    }
    ::freelocale(locale);
}
