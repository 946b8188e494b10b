// The stored layout as text the XML reader takes: one byte per character (ISO 8859-1), and the
// checks that keep the framework's reader from running the message thread out of stack: it
// recurses once per level of nesting, and expands entities of a document type declaration
// recursively (an entity naming itself never ends).
#pragma once

#include <juce_core/juce_core.h>
#include <string>

class CLayoutText
{
public:
    // Far deeper than any player: the format has three levels.
    static constexpr int maximumNesting = 256;

    static juce::String fromLatin1(const std::string& bytes);

    // The deepest nesting of elements, counting start tags outside comments, CDATA sections,
    // processing instructions and quoted attribute values, less end tags and empty-element tags.
    static int nestingDepth(const std::string& bytes);

    // Why the reader must not be given the text: empty when it may, else the error to show.
    static juce::String findHazard(const std::string& bytes);
};
