// The character tables of the natural order of names (WUDCompareNatural), made from the Unicode
// character database by platform/make_text_tables.py and kept with the sources, so that every
// build on every system sorts alike.
#pragma once

#include <cstddef>
#include <cstdint>

// Every stride-th character from first to last (inclusive) folds to itself plus delta.
struct WUDFoldRange
{
    char32_t first;
    char32_t last;
    std::uint8_t stride;
    std::int32_t delta;
};

struct WUDCodeRange
{
    char32_t first;
    char32_t last;
};

// Sorted by first, apart from each other.
extern const WUDFoldRange WUDFoldRanges[];
extern const std::size_t WUDFoldRangeCount;

// The characters that are no part of a word (punctuation, symbols, separators, controls, format
// characters), sorted and apart.
extern const WUDCodeRange WUDNonWordRanges[];
extern const std::size_t WUDNonWordRangeCount;
