// Whether two paths are one name to the system: POSIX keeps the case of file names, Windows does not.
#include "WUDFiles.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Each case is checked in both argument orders, so the test also requires WUDPathsEqual to give
// the same answer either way round. The column used is picked at compile time by _WIN32.
TEST(WUDPathsEqual, ComparesAsTheSystemComparesFileNames)
{
    struct Case
    {
        std::string a;
        std::string b;
        // Expected answer on POSIX, where two names are one only when their bytes are identical.
        bool posix;
        // Expected answer on Windows, where letter case (including É and Cyrillic letters) and the
        // choice between "\" and "/" are ignored.
        bool windows;
    };
    // On both systems a trailing space, an extra character, a dropped accent, another folder or
    // the dotless ı against a plain a keep the two names apart.
    const std::vector<Case> cases{
        {"/lib/Demo.wud", "/lib/Demo.wud", true, true},
        {"", "", true, true},
        {"C:\\Lib\\Demo.wud", "C:\\Lib\\Demo.wud", true, true},
        {"/lib/Demo.wud", "/lib/demo.wud", false, true},
        {"/lib/A.wud", "/lib/a.wud", false, true},
        {"C:\\Lib\\Demo.wud", "c:\\Lib\\Demo.wud", false, true}, // the drive letter alone
        {"C:\\Lib\\Demo.wud", "C:\\LIB\\DEMO.WUD", false, true},
        {"C:\\Lib\\Éclair.wud", "C:\\Lib\\ÉCLAIR.WUD", false, true},
        {"C:\\Lib\\Жук.wud", "C:\\Lib\\ЖУК.wud", false, true},
        {"C:\\Lib\\Demo.wud", "C:/Lib/Demo.wud", false, true}, // either separator
        {"C:\\Lib\\Demo.wud", "c:/lib\\demo.wud", false, true},
        {"/lib/Demo.wud", "/lib/Demo.wud ", false, false},
        {"/lib/Demo.wud", "/lib/Demo.wudx", false, false},
        {"C:\\Lib\\Éclair.wud", "C:\\Lib\\Eclair.wud", false, false}, // accents stay
        {"C:\\Lib\\Demo.wud", "C:\\Lib2\\Demo.wud", false, false},
        {"C:\\Lib\\a.wud", "C:\\Lib\\ı.wud", false, false},
    };
    for (const Case& c : cases)
    {
#ifdef _WIN32
        const bool expected = c.windows;
#else
        const bool expected = c.posix;
#endif
        EXPECT_EQ(WUDPathsEqual(c.a, c.b), expected) << c.a << " | " << c.b;
        EXPECT_EQ(WUDPathsEqual(c.b, c.a), expected) << c.b << " | " << c.a;
    }
}
