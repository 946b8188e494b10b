// How a layout's attribute values read: integers as C's atoi does, numbers, booleans by their
// first character, colours from their hexadecimal digits. Layouts written for the player rely on
// exactly these rules ("12px" is 12, "yes" is true, "#ff00ff00" is a colour).
#pragma once

#include <juce_core/juce_core.h>

class CLayoutValues
{
public:
    // Blanks, an optional sign, then decimal digits up to the first other character; no digits
    // gives 0. Values beyond the int range saturate.
    static int readInteger(const juce::String& text);
    // True when the integer reading finds at least one digit.
    static bool startsWithNumber(const juce::String& text);
    static double readNumber(const juce::String& text) { return text.getDoubleValue(); }
    // True when the first non-blank character is 1, t, T, y or Y.
    static bool readBoolean(const juce::String& text);
    // Every hexadecimal digit in order, the last eight giving ARGB.
    static juce::uint32 readColour(const juce::String& text) { return (juce::uint32)text.getHexValue32(); }

    static int readInteger(const juce::XmlElement& element, const char* name, int fallback);
};
