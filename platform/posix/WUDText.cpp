// Case folding on POSIX from the C library's C.UTF-8 tables, through a locale object of our own:
// the global locale is the host's and, left at "C", folds nothing outside ASCII.
#include "WUDText.h"

#include "WUDUtf8.h"

#include <cstddef>
#include <locale.h>
#include <wctype.h>

namespace
{
// The C.UTF-8 locale's character classes, made once. glibc ships this locale with its own
// binaries (Debian's libc-bin), not with the optional locales package; a C library without it
// leaves the handle empty and only ASCII folds. Freed when the plug-in is unloaded, so that
// nothing of ours outlives it.
class MFoldingLocale
{
public:
    MFoldingLocale() : handle(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {}
    ~MFoldingLocale()
    {
        if (handle != static_cast<locale_t>(nullptr))
            ::freelocale(handle);
    }
    MFoldingLocale(const MFoldingLocale&) = delete;
    MFoldingLocale& operator=(const MFoldingLocale&) = delete;

    locale_t handle;
};

locale_t foldingLocale()
{
    static const MFoldingLocale locale;
    return locale.handle;
}

constexpr char32_t dottedCapitalI = 0x130;
constexpr char32_t dotlessSmallI = 0x131;

// Unicode's simple case folding of one code point. The lowercase of the uppercase brings the
// variants of a letter together (final and medial sigma, the Kelvin sign and "k", "ẞ" and "ß",
// the title-case digraphs); the Turkish "İ" and "ı" would become "i" that way, which Unicode
// folds only in Turkish, so they stay themselves.
char32_t folded(char32_t c, locale_t locale)
{
    if (c < 0x80 || locale == static_cast<locale_t>(nullptr))
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    if (c == dottedCapitalI || c == dotlessSmallI)
        return c;
    const wint_t upper = ::towupper_l(static_cast<wint_t>(c), locale);
    return static_cast<char32_t>(::towlower_l(upper, locale));
}
} // namespace

bool WUDEqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    const locale_t locale = foldingLocale();
    std::size_t atA = 0;
    std::size_t atB = 0;
    while (atA < a.size() && atB < b.size())
    {
        char32_t ca = 0;
        char32_t cb = 0;
        // An ill-formed text compares byte for byte, and the two already differ.
        if (!WUDDecodeUtf8(a, atA, ca) || !WUDDecodeUtf8(b, atB, cb))
            return false;
        if (ca != cb && folded(ca, locale) != folded(cb, locale))
            return false;
    }
    return atA == a.size() && atB == b.size();
}
