/*
 * Converts between UTF-8 and UTF-16 with two calls each: one measures the result, the next fills a
 * buffer of that size. Every failure gives an empty string.
 */
#include "WUDWindows.h"

#include <climits>

std::wstring WUDWideFromUtf8(const std::string& text)
{
    // The conversion call takes an int length, hence the INT_MAX limit, and a text holding a zero
    // is refused outright.
    if (text.empty() || text.size() > INT_MAX || text.find('\0') != std::string::npos)
        return {};
    const int size = static_cast<int>(text.size());
    // Invalid UTF-8 fails rather than turning into replacement characters, which could name
    // another file.
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (wide <= 0)
        return {};
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    // A second pass that writes fewer units than it measured is treated as failure.
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, result.data(), wide) != wide)
        return {};
    return result;
}

std::string WUDUtf8FromWide(const std::wstring& text)
{
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(text.size());
    // WC_ERR_INVALID_CHARS makes an unpaired surrogate fail the call.
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, result.data(), bytes, nullptr,
                              nullptr) != bytes)
        return {};
    return result;
}
