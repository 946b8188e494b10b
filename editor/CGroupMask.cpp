/*
 * Parses a widget's decimal group mask at most once and keeps the parsed object in the widget's
 * own property set, so each later lookup returns that same instance.
 */
#include "CGroupMask.h"

namespace
{
const juce::Identifier maskProperty("9");
// Where the parsed mask is kept with its widget; it dies with the widget.
const juce::Identifier parsedProperty("groupBits");

// Counts the decimal digits from the first nonzero one on and ignores every other character, so
// "0012" gives 2 and leading zeros never push a mask past maxDigits.
int significantDigits(const juce::String& text)
{
    int digits = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (const auto c = *p; c >= '0' && c <= '9' && (digits > 0 || c != '0'))
            ++digits;
    return digits;
}
} // namespace

CGroupMask::CGroupMask(const juce::String& text)
{
    // Empty or overlong text leaves bits zero, so names() is false for every group and end() is 0.
    if (text.isNotEmpty() && significantDigits(text) <= maxDigits)
        bits.parseString(text, 10);
}

const CGroupMask& CGroupMask::of(juce::Component& widget)
{
    auto& properties = widget.getProperties();
    if (auto* parsed = dynamic_cast<CGroupMask*>(properties[parsedProperty].getObject()))
        return *parsed;
    auto* mask = new CGroupMask(properties[maskProperty].toString());
    // The var holds a reference to the mask, which keeps it alive; the dynamic_cast above then
    // finds it on later calls.
    properties.set(parsedProperty, juce::var(mask));
    return *mask;
}
