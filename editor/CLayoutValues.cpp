/*
 * Parses attribute text by hand with atoi-like rules, saturating instead of overflowing.
 */
#include "CLayoutValues.h"

#include <limits>

int CLayoutValues::readInteger(const juce::String& text)
{
    auto c = text.getCharPointer();
    while (c.isWhitespace())
        ++c;
    bool negative = false;
    if (*c == '-' || *c == '+')
        negative = c.getAndAdvance() == '-';
    // The limit is one above INT_MAX, so "-2147483648" gives INT_MIN while positive values stop at
    // INT_MAX; clamping at each digit keeps value far below the int64 range.
    constexpr juce::int64 limit = static_cast<juce::int64>(std::numeric_limits<int>::max()) + 1;
    juce::int64 value = 0;
    for (; c.isDigit(); ++c)
        value = juce::jmin(value * 10 + (*c - '0'), limit);
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(juce::jmin(value, limit - 1));
}

bool CLayoutValues::readBoolean(const juce::String& text)
{
    // For empty or blank text, [0] gives 0, which reads as false.
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

int CLayoutValues::readInteger(const juce::XmlElement& element, const char* name, int fallback)
{
    return element.hasAttribute(name) ? readInteger(element.getStringAttribute(name)) : fallback;
}

bool CLayoutValues::startsWithNumber(const juce::String& text)
{
    auto c = text.getCharPointer();
    while (c.isWhitespace())
        ++c;
    if (*c == '-' || *c == '+')
        ++c;
    return c.isDigit();
}
