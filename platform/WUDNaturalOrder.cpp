// The natural order of names, the same in every build: its character classes and case folding come
// from our own tables (WUDTextTables.cpp), never from the C library, whose answers outside ASCII
// differ between systems and change with the locale.
#include "WUDText.h"

#include "WUDTextTables.h"
#include "WUDUtf8.h"

#include <algorithm>
#include <cstddef>

namespace
{
// A byte that is not part of a well-formed sequence stands for itself past the last code point,
// so that it neither meets a real character nor depends on its neighbours.
constexpr char32_t firstStrayByte = 0x110000;

bool isDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// ASCII's blanks, and Unicode's other White_Space characters but the no-break spaces, which join
// words rather than part them.
bool isBlank(char32_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

char32_t folded(char32_t c)
{
    const WUDFoldRange* end = WUDFoldRanges + WUDFoldRangeCount;
    const WUDFoldRange* range = std::upper_bound(
        WUDFoldRanges, end, c, [](char32_t code, const WUDFoldRange& r) { return code < r.first; });
    if (range == WUDFoldRanges)
        return c;
    --range;
    if (c > range->last || (c - range->first) % range->stride != 0)
        return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + range->delta);
}

bool isWordCharacter(char32_t c)
{
    if (c >= firstStrayByte)
        return false;
    const WUDCodeRange* end = WUDNonWordRanges + WUDNonWordRangeCount;
    const WUDCodeRange* range = std::upper_bound(
        WUDNonWordRanges, end, c, [](char32_t code, const WUDCodeRange& r) { return code < r.first; });
    return range == WUDNonWordRanges || c > (range - 1)->last;
}

// A position in a text, read a character at a time.
class MReader
{
public:
    explicit MReader(const std::string& t) : text(t) {}

    bool atEnd() const { return at >= text.size(); }
    bool atDigit() const { return !atEnd() && isDigit(text[at]); }
    std::size_t position() const { return at; }

    char32_t peek() const
    {
        std::size_t next = at;
        return read(next);
    }

    char32_t take() { return read(at); }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek()))
            take();
    }

private:
    char32_t read(std::size_t& from) const
    {
        char32_t c = 0;
        if (WUDDecodeUtf8(text, from, c))
            return c;
        return firstStrayByte + static_cast<unsigned char>(text[from++]);
    }

    const std::string& text;
    std::size_t at = 0;
};

bool digitAt(const std::string& text, std::size_t at)
{
    return at < text.size() && isDigit(text[at]);
}

// Two runs of digits that do not start with 0, by value: the longer run is the larger, and runs of
// one length by their first differing digit.
int compareByValue(const std::string& a, std::size_t i, const std::string& b, std::size_t j)
{
    for (int bias = 0;; ++i, ++j)
    {
        const bool digitA = digitAt(a, i);
        const bool digitB = digitAt(b, j);
        if (!digitA && !digitB)
            return bias;
        if (!digitA)
            return -1;
        if (!digitB)
            return 1;
        if (bias == 0 && a[i] != b[j])
            bias = a[i] < b[j] ? -1 : 1;
    }
}

// Two runs of digits of which one starts with 0, digit by digit: a run that ends first comes first.
int compareDigitByDigit(const std::string& a, std::size_t i, const std::string& b, std::size_t j)
{
    for (;; ++i, ++j)
    {
        const bool digitA = digitAt(a, i);
        const bool digitB = digitAt(b, j);
        if (!digitA && !digitB)
            return 0;
        if (!digitA)
            return -1;
        if (!digitB)
            return 1;
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
    }
}

int compareNaturally(const std::string& a, const std::string& b)
{
    MReader readerA(a);
    MReader readerB(b);
    readerA.skipBlanks();
    readerB.skipBlanks();
    for (bool first = true;; first = false)
    {
        if (!first)
        {
            const bool blankA = !readerA.atEnd() && isBlank(readerA.peek());
            const bool blankB = !readerB.atEnd() && isBlank(readerB.peek());
            // Blanks against anything else: the end comes first, then the blanks.
            if (blankA != blankB)
            {
                if (readerA.atEnd())
                    return -1;
                if (readerB.atEnd())
                    return 1;
                return blankA ? -1 : 1;
            }
            readerA.skipBlanks();
            readerB.skipBlanks();
        }
        if (readerA.atDigit() && readerB.atDigit())
        {
            const std::size_t i = readerA.position();
            const std::size_t j = readerB.position();
            const int runs =
                (a[i] == '0' || b[j] == '0') ? compareDigitByDigit(a, i, b, j) : compareByValue(a, i, b, j);
            if (runs != 0)
                return runs;
        }
        if (readerA.atEnd() || readerB.atEnd())
            return readerA.atEnd() == readerB.atEnd() ? 0 : (readerA.atEnd() ? -1 : 1);
        char32_t ca = readerA.take();
        char32_t cb = readerB.take();
        if (ca == cb)
            continue;
        ca = folded(ca);
        cb = folded(cb);
        if (ca == cb)
            continue;
        const bool wordA = isWordCharacter(ca);
        const bool wordB = isWordCharacter(cb);
        if (wordA != wordB)
            return wordA ? 1 : -1;
        return ca < cb ? -1 : 1;
    }
}
} // namespace

int WUDCompareNatural(const std::string& a, const std::string& b)
{
    if (const int natural = compareNaturally(a, b); natural != 0)
        return natural;
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}
