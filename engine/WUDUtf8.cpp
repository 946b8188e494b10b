/*
 * Checks a buffer for strict UTF-8 one sequence at a time: a lead byte fixes how many continuation
 * bytes follow and the range the first must fall in, which rejects overlong forms, surrogates and
 * values past U+10FFFF; later bytes only need the 10xxxxxx pattern.
 */
#include "WUDUtf8.h"

bool WUDIsWellFormedUtf8(const unsigned char* text, size_t length)
{
    for (size_t i = 0; i < length;)
    {
        const unsigned lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned low = 0x80, high = 0xbf; // range of the first continuation byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            // A first continuation below 0xa0 after 0xe0 would be overlong; above 0x9f after 0xed
            // it would encode a surrogate.
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;
        // This rejects a sequence cut short: lead 0xe2 with two bytes left gives length - i = 2 <=
        // extra = 2.
        if (length - i <= extra || text[i + 1] < low || text[i + 1] > high)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((text[i + k] & 0xc0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}
