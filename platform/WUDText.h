// Comparison of UTF-8 texts, such as instrument file names, that ignores the case of letters the
// same way whatever locale the host has set (most hosts never call setlocale, and in the "C" locale
// the C library leaves every letter outside ASCII as it is), and their natural order.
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

// The natural order of two UTF-8 texts, such as the library's paths: negative when a comes first,
// positive when b does, 0 only when they are the same bytes. The order is the same on every system
// and in every locale: the library's program numbers, which hosts store, must not change with
// either. Its rules:
// - Runs of the digits 0-9 compare by their value ("Piano 2" before "Piano 10"); a run that
//   starts with 0 compares digit by digit, before every run that does not ("01" before "1").
// - Letters compare without their case, by one folding that every build shares: Unicode's simple
//   case folding, as the POSIX backend above folds ("Éclair" and "éclair", "ΣΟΦΙΑ" and
//   "σοφια"), from tables made from the Unicode character database (WUDTextTables.h).
// - A character that is no part of a word (punctuation, symbols, controls) comes before one that
//   is (letters and digits of every script, marks); within each kind, by the folded character.
// - Blanks at the start are skipped, and a run of them (spaces, tabs and Unicode's other
//   separating spaces) counts as one that comes before any other character, after the end.
// - Texts alike by these rules ("Piano" and "piano") compare byte for byte.
// Each byte of a sequence that is not well-formed UTF-8 counts as a character of its own, after
// every real one, outside words.
// For ASCII texts this is the framework's natural order (juce::String::compareNatural without
// case) in the "C" locale, with its ties broken byte for byte.
int WUDCompareNatural(const std::string& a, const std::string& b);
