// Case-blind comparison of UTF-8 names: what both backends must agree on, whatever the locale.
#include "WUDText.h"
#include "TestLocaleGuard.h"

#include <atomic>
#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace
{
struct Pair
{
    std::string a;
    std::string b;
    bool equal;
};

// Pairs whose answer is the same on every backend.
const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs{
        // Letters whose case folds.
        {"Piano.wud", "PIANO.WUD", true},
        {"Éclair.wud", "éclair.wud", true},
        {"ÉCLAIR.WUD", "éclair.wud", true},
        {"ÀÇÖØÞ", "àçöøþ", true},
        {"Ÿ", "ÿ", true},
        {"ŁÓDŹ", "łódź", true},
        {"ΑΒΓΔ ΣΟΦΙΑ ΩΜΕΓΑ", "αβγδ σοφια ωμεγα", true},
        {"ЖУК Ёлка ЇҐ", "жук ёлка їґ", true},
        {"ԱՐԱՄ", "արամ", true},
        {"ＡＢＣ", "ａｂｃ", true},
        {"🎹 Éclair", "🎹 éclair", true},
        {"", "", true},
        {"a\0B"s, "A\0b"s, true},
        {"Strings 2.wud", "strings 2.WUD", true},
        // Different texts of the same length.
        {"Piano.wud", "Pianp.wud", false},
        {"Éclair", "Éclaïr", false},
        {"ЖУК", "ЖУЧ", false},
        // Different lengths.
        {"Piano.wud", "Piano.wud ", false},
        {"Piano", "Pian", false},
        {"", "a", false},
        {"é", "", false},
        // Different letters that fold, look or are spelt alike.
        {"éclair", "eclair", false},
        {"é", "e\xCC\x81", false}, // precomposed and with a combining accent: not normalised
        {"straße", "STRASSE", false},
        {"straße", "strasse", false},
        {"ﬁle", "file", false},
        {"ı", "i", false},
        {"ı", "I", false},
        {"İ", "i", false},
        {"İ", "I", false},
        {"A", "Α", false}, // Latin and Greek capital A
        {"e", "е", false}, // Latin and Cyrillic small e
        {"Æ", "ae", false},
        {"Σ", "Ξ", false},
        {"a\0B"s, "A\0c"s, false},
    };
    return pairs;
}
} // namespace

TEST(WUDEqualsIgnoringCase, FoldsCaseLetterForLetterAndNothingElse)
{
    for (const Pair& pair : Pairs())
    {
        EXPECT_EQ(WUDEqualsIgnoringCase(pair.a, pair.b), pair.equal) << pair.a << " | " << pair.b;
        EXPECT_EQ(WUDEqualsIgnoringCase(pair.b, pair.a), pair.equal) << pair.b << " | " << pair.a;
    }
}

// The C locale, where the C library's own case functions leave "É" alone, and any other locale
// the system has (a Turkish one would fold "i" to "İ") give the same answers.
TEST(WUDEqualsIgnoringCase, TheProcessLocaleChangesNoAnswer)
{
    const TestLocaleGuard guard;
    const char* const locales[] = {
        "C", "POSIX", "C.UTF-8", "en_US.UTF-8", "tr_TR.UTF-8", ".UTF8", "Turkish_Turkey.1254"};
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    for (const char* locale : locales)
    {
        if (std::setlocale(LC_ALL, locale) == nullptr)
            continue; // not on this system
        for (const Pair& pair : Pairs())
            EXPECT_EQ(WUDEqualsIgnoringCase(pair.a, pair.b), pair.equal)
                << "in " << locale << ": " << pair.a << " | " << pair.b;
    }
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_TRUE(WUDEqualsIgnoringCase("Éclair.wud", "éclair.wud"));
}

// Texts that are not well-formed UTF-8 compare byte for byte, reading nothing beyond them.
TEST(WUDEqualsIgnoringCase, IllFormedTextsCompareByteForByte)
{
    const std::vector<Pair> pairs{
        {"\xC3", "\xC3", true},
        {"\xC3", "\xC3\xA9", false},                       // truncated "é"
        {"z\xC3", "Z\xC3", false},                         // truncated at the end
        {"\xF0\x9F\x8E", "\xF0\x9F\x8E", true},            // truncated four-byte sequence
        {"\xF0\x9F\x8E", "\xF0\x9F\x8E\xB9", false},       // the same, complete on one side
        {"\x80xyz", "\x80XYZ", false},                     // stray continuation byte
        {"\xC0\xAFz", "\xC0\xAFZ", false},                 // overlong "/"
        {"\xC0\xAF", "/", false},                          // the overlong form against the real one
        {"\xE0\x80\xAFz", "\xE0\x80\xAFZ", false},         // overlong in three bytes
        {"\xED\xA0\x80z", "\xED\xA0\x80Z", false},         // an encoded surrogate
        {"\xF4\x90\x80\x80z", "\xF4\x90\x80\x80Z", false}, // beyond U+10FFFF
        {"\xFF", "\xFF", true},
        {"\xFF", "\xFE", false},
        {"Éclair\xFF", "éclair\xFF", false}, // well-formed up to the last byte
        {"Éclair\xFF", "Éclair\xFF", true},
        {"\xC3\x89tude", "\xC3tude", false},
    };
    for (const Pair& pair : pairs)
    {
        EXPECT_EQ(WUDEqualsIgnoringCase(pair.a, pair.b), pair.equal) << pair.a << " | " << pair.b;
        EXPECT_EQ(WUDEqualsIgnoringCase(pair.b, pair.a), pair.equal) << pair.b << " | " << pair.a;
    }
    // Every prefix of a well-formed text, cut anywhere in a sequence, against every other.
    const std::string text = "ÉÀ€🎹Ж";
    for (std::size_t i = 0; i <= text.size(); ++i)
        for (std::size_t j = 0; j <= text.size(); ++j)
            EXPECT_EQ(WUDEqualsIgnoringCase(text.substr(0, i), text.substr(0, j)), i == j) << i << " " << j;
}

// The first comparisons of the process made at once from several threads, as hosts scan
// libraries on threads of their own.
TEST(WUDEqualsIgnoringCaseThreads, FirstUseFromManyThreadsAgrees)
{
    constexpr int kThreads = 8;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (const Pair& pair : Pairs())
                    if (WUDEqualsIgnoringCase(pair.a, pair.b) != pair.equal)
                        ++wrong;
            });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
