// Reading UTF-8 one character at a time, for the comparisons of names in WUDText.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes the well-formed UTF-8 sequence at text[at] (the table of well-formed byte sequences of
// the Unicode standard: no overlong forms, no surrogates, nothing beyond U+10FFFF) into c and
// moves at past it. False, with at unchanged, when the bytes there are not such a sequence or at
// is at the end.
inline bool WUDDecodeUtf8(const std::string& text, std::size_t& at, char32_t& c)
{
    if (at >= text.size())
        return false;
    const std::size_t left = text.size() - at;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
    {
        c = lead;
        at += 1;
        return true;
    }
    std::size_t length = 0;
    // The range the second byte must lie in, narrower than 80..BF after some leads.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // below: overlong
        else if (lead == 0xED)
            high = 0x9F; // above: surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // below: overlong
        else if (lead == 0xF4)
            high = 0x8F; // above: beyond U+10FFFF
    }
    else
        return false;
    if (left < length || byte(1) < low || byte(1) > high)
        return false;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((byte(i) & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    c = value;
    at += length;
    return true;
}
