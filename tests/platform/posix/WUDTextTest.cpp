// Case-blind comparison on POSIX: Unicode's simple case folding, which brings together more
// variants of a letter than the Windows file systems' uppercase table does.
#include "WUDText.h"

#include <gtest/gtest.h>
#include <string>

TEST(WUDEqualsIgnoringCasePosix, FoldsTheVariantsOfALetterTogether)
{
    struct Pair
    {
        std::string a;
        std::string b;
        bool equal;
    };
    for (const Pair& pair : {
             Pair{"ΟΔΟΣ", "οδος", true},      // final sigma
             Pair{"ς", "σ", true},            // final and medial sigma
             Pair{"ſ", "S", true},            // long s, two bytes against one
             Pair{"\u212A", "k", true},       // Kelvin sign, three bytes against one
             Pair{"\u212B", "å", true},       // Angstrom sign
             Pair{"\u2126", "ω", true},       // Ohm sign
             Pair{"ẞ", "ß", true},            // capital sharp s
             Pair{"ǅ", "ǆ", true},            // title-case digraph
             Pair{"Ǆ", "ǅ", true},            // capital and title-case digraph
             Pair{"ϐ", "Β", true},            // curled beta
             Pair{"Ⱥ", "ⱥ", true},            // two bytes against three
             Pair{"Ꭰ", "ꭰ", true},          // Cherokee
             Pair{"𐐀𐐁", "𐐨𐐩", true},          // Deseret, beyond U+FFFF
             Pair{"Ꭰ", "ᏸ", false},         // two Cherokee letters
             Pair{"ı", "i", false},           // the Turkish i's stay letters of their own
             Pair{"İ", "i", false},           // dotted capital against small i
             Pair{"ı", "İ", false},           // dotless small against dotted capital
             Pair{"ẞ", "SS", false},          // only one letter for one
             Pair{"\u212A", "\u212B", false}, // Kelvin and Angstrom signs
             Pair{"𐐀", "𐐩", false},           // two Deseret letters
         })
    {
        EXPECT_EQ(WUDEqualsIgnoringCase(pair.a, pair.b), pair.equal) << pair.a << " | " << pair.b;
        EXPECT_EQ(WUDEqualsIgnoringCase(pair.b, pair.a), pair.equal) << pair.b << " | " << pair.a;
    }
}
