// The groups a layout widget's group controls act on: the decimal bit mask in its property "9",
// bit i naming the instrument's group i. It is parsed once per widget and kept with the widget,
// so refreshes and edits never parse layout text again.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CGroupMask : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CGroupMask>;

    // Decimal digits a mask may have (leading zeros aside), enough for thousands of groups: a
    // decimal number costs time by the square of its length to parse. Longer masks name no group.
    static constexpr int maxDigits = 1024;

    explicit CGroupMask(const juce::String& text);

    // The widget's mask, parsed on first use and stored with the widget.
    static const CGroupMask& of(juce::Component& widget);

    bool names(int groupIndex) const { return groupIndex >= 0 && bits[groupIndex]; }
    // One past the highest group named; 0 when none is.
    int end() const { return bits.getHighestBit() + 1; }

private:
    juce::BigInteger bits;
};
