/*
 * Converts stored layout bytes into a framework string and screens layout text before it reaches
 * the XML reader. nestingDepth makes one pass over the tags, stepping over comments, CDATA,
 * processing instructions and declarations. findHazard refuses any "<!" form other than a comment
 * or CDATA, then applies the depth limit.
 */
#include "CLayoutText.h"

juce::String CLayoutText::fromLatin1(const std::string& bytes)
{
    std::string utf8;
    // Each byte at or above 0x80 becomes two UTF-8 bytes, so the reserve allows some growth.
    utf8.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Text ends at the first zero byte.
        if (byte == 0)
            break;
        if (byte < 0x80)
        {
            utf8 += static_cast<char>(byte);
            continue;
        }
        // 0xE9 becomes 0xC3 0xA9: the top two bits go into the lead byte and the low six into the
        // continuation byte.
        utf8 += static_cast<char>(0xc0 | (byte >> 6));
        utf8 += static_cast<char>(0x80 | (byte & 0x3f));
    }
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

namespace
{
bool startsAt(const std::string& text, size_t at, const char* what)
{
    return text.compare(at, std::char_traits<char>::length(what), what) == 0;
}

// Position just after `terminator`, searching from `at`; the end of the text when it is missing.
size_t skipPast(const std::string& text, size_t at, const char* terminator)
{
    const auto found = text.find(terminator, at);
    return found == std::string::npos ? text.size() : found + std::char_traits<char>::length(terminator);
}
} // namespace

int CLayoutText::nestingDepth(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos)
    {
        if (startsAt(text, at, "<!--"))
            at = skipPast(text, at + 4, "-->");
        else if (startsAt(text, at, "<![CDATA["))
            at = skipPast(text, at + 9, "]]>");
        else if (startsAt(text, at, "<?"))
            at = skipPast(text, at + 2, "?>");
        else if (startsAt(text, at, "<!"))
            at = skipPast(text, at + 2, ">");
        else if (startsAt(text, at, "</"))
        {
            // Clamping at zero keeps stray end tags from cancelling out later start tags.
            depth = std::max(0, depth - 1);
            at = skipPast(text, at + 2, ">");
        }
        else
        {
            // A start tag: find its end outside quoted values.
            char quote = 0;
            // Quote tracking means a '>' inside a quoted attribute value does not end the tag.
            size_t end = at + 1;
            for (; end < text.size(); ++end)
            {
                const char c = text[end];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            // An unterminated tag still counts as a start tag; "<a><b/></a>" gives depth 1 because
            // "<b/>" is empty.
            const bool empty = end < text.size() && text[end - 1] == '/';
            if (!empty)
                deepest = std::max(deepest, ++depth);
            at = end + 1;
        }
        if (at >= text.size())
            break;
    }
    return deepest;
}

juce::String CLayoutText::findHazard(const std::string& text)
{
    // Comments and CDATA are stepped over, so a "<!" inside them is ignored; any other "<!" form
    // is refused.
    for (size_t at = text.find("<!"); at != std::string::npos && at < text.size(); at = text.find("<!", at))
    {
        if (startsAt(text, at, "<!--"))
            at = skipPast(text, at + 4, "-->");
        else if (startsAt(text, at, "<![CDATA["))
            at = skipPast(text, at + 9, "]]>");
        else
            return "Document type declarations are not supported";
    }
    if (nestingDepth(text) > maximumNesting)
        return "Elements are nested too deeply";
    return {};
}
