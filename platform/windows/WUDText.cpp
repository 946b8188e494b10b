// Case-blind comparison on Windows as the system compares file names: an ordinal comparison of
// the UTF-16 forms through the system's uppercase table, which no locale of the C runtime or of
// the thread touches.
#include "WUDText.h"

#include "WUDWindows.h"

#include <climits>

namespace
{
// The UTF-16 form of a non-empty UTF-8 text into wide; false when the text is not well-formed
// UTF-8 (the conversion refuses it rather than putting in replacement characters) or too long
// for one call.
bool widened(const std::string& text, std::wstring& wide)
{
    if (text.size() > INT_MAX)
        return false;
    const int size = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (units <= 0)
        return false;
    wide.assign(static_cast<std::size_t>(units), L'\0');
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units) ==
           units;
}
} // namespace

bool WUDEqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    // Only one empty: they differ, and the conversion takes no empty text.
    if (a.empty() || b.empty())
        return false;
    std::wstring wideA;
    std::wstring wideB;
    // An ill-formed text compares byte for byte, and the two already differ.
    if (!widened(a, wideA) || !widened(b, wideB))
        return false;
    return ::CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                  static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}
