// Comparison of UTF-8 texts, such as instrument file names, that ignores the case of letters the
// same way whatever locale the host has set (most hosts never call setlocale, and in the "C" locale
// the C library leaves every letter outside ASCII as it is).
#pragma once

#include <string>

// True when the two UTF-8 texts are the same once the case of each character is folded: "ÉCLAIR.wud"
// and "éclair.wud", "ΣΟΦΙΑ" and "σοφια", "ЖУК" and "жук". Only one character is compared with
// one character: nothing is normalised ("é" is not "e" followed by a combining accent), accents are
// kept ("é" is not "e"), and "ß" is not "ss". The answer never depends on the process's locale.
// A text that is not well-formed UTF-8 (a stray or truncated sequence, an overlong form, an
// encoded surrogate, a value beyond U+10FFFF) is compared byte for byte with the other.
//
// Each backend folds as its system does. POSIX: Unicode's simple case folding, taken from the
// C library's C.UTF-8 tables, so that the final sigma "ς", the long "ſ", the Kelvin sign and
// the capital "ẞ" match "σ", "s", "k" and "ß", and letters beyond U+FFFF fold too; the dotted
// "İ" and the dotless "ı" are letters of their own, as folding outside Turkish keeps them. Where
// the C library has no C.UTF-8 locale, only ASCII letters fold. Windows: the system's own
// comparison of file names (CompareStringOrdinal, through the system's uppercase table), which
// brings fewer variants together: there "ς", "ſ", the Kelvin sign and "ẞ" stay apart from "σ",
// "s", "k" and "ß", and letters beyond U+FFFF are compared as they are.
bool WUDEqualsIgnoringCase(const std::string& a, const std::string& b);
