// The natural order of names: the same in every build and every locale, since the library's
// program numbers follow it.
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

// A library's names in the order every build lists them.
const std::vector<std::string>& OrderedNames()
{
    static const std::vector<std::string> names{
        "(Old) Organ.wud", // punctuation and symbols before letters and digits, by their code
        "_Init.wud",         "€ Bass.wud",
        "01 Intro.wud", // a run that starts with 0 before every run that does not
        "1 Intro.wud",
        "2 Keys.wud", // runs by value
        "10 Pads.wud",
        "bass.wud", // letters without their case
        "Cello.wud",
        "Demo External.wud", // a blank before any other character
        "Demo.wud",          "istanbul.wud", "Piano 2.wud", "piano 3.wud", "Piano 10.wud",
        "Zither.wud", // alike but for case: byte for byte
        "zither.wud",
        "Éclair.wud", // letters outside ASCII are letters, after ASCII's
        "éclair.wud",        "Ölfass.wud",   "Øresund.wud",
        "İstanbul.wud", // the dotted capital I is a letter of its own, not "i"
        "Łódź.wud",          "Σοφία.wud",    "Жалейка.wud", "琴.wud",
    };
    return names;
}

// A sort that needs no more of the comparison than it gives, so that a comparison that is no
// order shows as one rather than as undefined behaviour.
std::vector<std::string> insertionSorted(std::vector<std::string> names)
{
    for (std::size_t i = 1; i < names.size(); ++i)
        for (std::size_t j = i; j > 0 && WUDCompareNatural(names[j], names[j - 1]) < 0; --j)
            std::swap(names[j], names[j - 1]);
    return names;
}

std::vector<std::string> reversed(const std::vector<std::string>& names)
{
    return {names.rbegin(), names.rend()};
}
} // namespace

// The library's names sort alike in the "C" locale that most hosts leave in place (where the C
// library's own letter tests know no letter outside ASCII) and in every other this system has.
TEST(WUDCompareNatural, SortsNamesAlikeInEveryLocale)
{
    const TestLocaleGuard guard;
    const char* const locales[] = {"C",           "C.UTF-8", "en_US.UTF-8",
                                   "tr_TR.UTF-8", ".UTF8",   "Turkish_Turkey.1254"};
    for (const char* locale : locales)
    {
        if (std::setlocale(LC_ALL, locale) == nullptr)
            continue; // not on this system
        EXPECT_EQ(insertionSorted(reversed(OrderedNames())), OrderedNames()) << "in " << locale;
        EXPECT_EQ(insertionSorted(OrderedNames()), OrderedNames()) << "in " << locale;
    }
}

TEST(WUDCompareNatural, FollowsItsRules)
{
    struct Case
    {
        std::string a;
        std::string b;
        int expected;
    };
    const std::vector<Case> cases{
        // Digit runs.
        {"Piano 2", "Piano 10", -1},
        {"Piano 9", "Piano 10", -1},
        {"a99b", "a100a", -1},
        {"a12", "a1b", 1}, // the whole run counts
        {"x007", "x7", -1},
        {"x007", "x07", -1},
        {"x0", "x00", -1},
        {"x09", "x1", -1},
        {"x010", "x02", -1}, // digit by digit once either starts with 0
        {"x10", "x010", 1},
        {"v1.10", "v1.9", 1},
        {"18446744073709551616", "18446744073709551617", -1}, // beyond 64 bits
        {"1", "a", -1},
        // Case, and ties broken byte for byte.
        {"abc", "ABD", -1},
        {"ABC", "abc", -1},
        {"abc", "ABC", 1},
        {"straße", "STRASSE", 1}, // "ß" is one letter, not "ss", after "s"
        // Blanks.
        {" Piano", "Piano", -1}, // skipped at the start, then alike: byte for byte
        {"a b", "ab", -1},       // a blank before a letter
        {"a b", "a!", -1},       // and before punctuation
        {"a", "a ", -1},         // the end before a blank
        {"a  b", "a b", -1},     // a run counts as one: alike, then byte for byte
        {"a\tb", "a b", -1},     // a tab is a blank
        {"a\u3000b", "ab", -1},  // so is the ideographic space
        {"a\u00A0b", "a!b", 1},  // a no-break space is no blank, but punctuation's kind
        {"a\u00A0b", "ab", -1},  // so before letters
        // Characters outside words, before those in words.
        {"_a", "a", -1},
        {"~a", "0", -1},
        {"(a", "_a", -1},
        {"€", "a", -1},
        {"«Piano»", "Piano", -1},
        {"a", "é", -1},
        {"z", "é", -1},
        {"ÿ", "Ā", -1},
        {"Ωmega", "Ж", -1},
        // Well-formed text, with characters beyond U+FFFF.
        {"🎹 Keys", "Keys", -1}, // a symbol
        {"𐐀", "𐐩", -1},         // Deseret capital and small letters that fold apart
        {"𐐀x", "𐐨y", -1},       // and a pair that folds together
        {"", "", 0},
        {"", "a", -1},
        {"Éclair", "Éclair", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(sign(WUDCompareNatural(c.a, c.b)), c.expected) << c.a << " | " << c.b;
        EXPECT_EQ(sign(WUDCompareNatural(c.b, c.a)), -c.expected) << c.b << " | " << c.a;
    }
}

// Bytes that are not well-formed UTF-8 are characters of their own after every real one, so that
// a damaged name still has one place.
TEST(WUDCompareNatural, IllFormedBytesHaveAPlaceOfTheirOwn)
{
    EXPECT_LT(WUDCompareNatural("a\xFF", "a\xF4\x8F\xBF\xBF"), 0) << "a stray byte is outside words";
    EXPECT_GT(WUDCompareNatural("a\xFF", "a~"), 0) << "after every real character outside words";
    EXPECT_LT(WUDCompareNatural("a\xC3", "a\xC3\xA9"), 0) << "a truncated sequence";
    EXPECT_LT(WUDCompareNatural("a\xC3z", "a\xC4z"), 0);
    EXPECT_GT(WUDCompareNatural("\xC0\xAF", "/"), 0) << "an overlong form is not the character";
    EXPECT_NE(WUDCompareNatural("\xED\xA0\x80", "\xED\xA0\x81"), 0);
    EXPECT_EQ(WUDCompareNatural("x\xFF", "x\xFF"), 0);
}

// An order at all: every name has one place among the others. Names made of the characters that
// each rule turns on (digits with and without leading zeros, blanks of several kinds, case pairs,
// letters outside ASCII, punctuation, stray bytes), sorted, must each come before every later one.
TEST(WUDCompareNatural, IsAStrictTotalOrder)
{
    const std::vector<std::string> pieces{"a", "A", "b", "é",    "É",    "ß",  "ſ",      "S",
                                          "0", "1", "2", "9",    " ",    "\t", "\u3000", "\u00A0",
                                          "_", ".", "€", "\xFF", "\xC3", "Σ",  "ς",      "σ"};
    std::mt19937 random(20261213);
    std::vector<std::string> names{""};
    for (int n = 0; n < 600; ++n)
    {
        std::string name;
        const auto length = 1 + random() % 6;
        for (std::uint32_t i = 0; i < length; ++i)
            name += pieces[random() % pieces.size()];
        names.push_back(name);
    }
    const auto sorted = insertionSorted(names);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = i + 1; j < sorted.size(); ++j)
        {
            const int forward = WUDCompareNatural(sorted[i], sorted[j]);
            const int backward = WUDCompareNatural(sorted[j], sorted[i]);
            if (sorted[i] == sorted[j])
            {
                EXPECT_EQ(forward, 0);
                EXPECT_EQ(backward, 0);
            }
            else
            {
                ASSERT_LT(forward, 0) << "'" << sorted[i] << "' | '" << sorted[j] << "'";
                ASSERT_GT(backward, 0) << "'" << sorted[j] << "' | '" << sorted[i] << "'";
            }
        }
}
