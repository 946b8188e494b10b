// Web addresses from layouts: which are opened, and that opening never involves a shell.
#include "CQRVWebAddress.h"
#include "CWebOpenerRecorder.h"

#include <gtest/gtest.h>

// Accepted addresses need an http or https scheme in any letter case, a non-empty host, and only
// characters from a limited set. '?', '=', '#', '%', '@', ':' and '~' pass. '&', '$', backquote,
// ';', '|', '<', quotes, spaces, backslash, newlines and non-ASCII bytes are refused.
TEST(CQRVWebAddress, OnlyPlainHttpAndHttpsAddressesAreSafe)
{
    const struct
    {
        const char* address;
        bool safe;
    } cases[] = {
        {"http://example.org", true},
        {"https://example.org/path/page.html?lang=en#top", true},
        {"HTTPS://Example.org/a%20b", true},
        {"https://user@example.org:8080/x-y_z~1,2+3", true},
        {"", false},
        {"example.org", false},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http:///path", false},
        {"http://example.org/$(touch /tmp/x)", false},
        {"http://example.org/`touch /tmp/x`", false},
        {"http://example.org/;touch /tmp/x", false},
        {"http://example.org/|touch", false},
        {"http://example.org/?a=1&b=2", false},
        {"http://example.org/<x>", false},
        {"http://example.org/a b", false},
        {"http://example.org/\"", false},
        {"http://example.org/'", false},
        {"http://example.org/\\", false},
        {"http://example.org/\n", false},
        {"http://example.org/\xc3\xa9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQRVIsSafeWebAddress(juce::String::fromUTF8(c.address)), c.safe) << c.address;
    EXPECT_TRUE(
        CQRVIsSafeWebAddress("http://a/" + juce::String::repeatedString("x", maxWebAddressLength - 9)));
    EXPECT_FALSE(CQRVIsSafeWebAddress("http://a/" + juce::String::repeatedString("x", maxWebAddressLength)));
}

// The recorder's xdg-open comes first on the PATH. The recorded call may land after
// CQRVOpenWebAddress returns, so the test waits for it; it must be a single line equal to the
// address, with no tab and thus one argument.
TEST(CQRVWebAddress, TheOpenerGetsTheAddressAsItsOneArgument)
{
    CWebOpenerRecorder recorder;
    const juce::String address = "https://example.org/a?b=1#c%20d*";
    // '*' is not in the set: refused, nothing started.
    EXPECT_FALSE(CQRVOpenWebAddress(address));
    const juce::String plain = "https://example.org/a?b=1#c%20d";
    ASSERT_TRUE(CQRVOpenWebAddress(plain));
    EXPECT_EQ(recorder.waitForCalls(1), juce::StringArray{plain});
}

// Each address would create the marker file if its text reached a shell. All must be refused, and
// after the 300 ms pause neither the marker nor any recorded call may exist.
TEST(CQRVWebAddress, AHostileAddressOpensNothingAndRunsNothing)
{
    CWebOpenerRecorder recorder;
    const juce::String marker = recorder.folder().getChildFile("marker").getFullPathName();
    for (const juce::String& hostile :
         {"http://example.org/$(touch " + marker + ")", "http://example.org/`touch " + marker + "`",
          "http://example.org/\";touch " + marker + ";\"", "http://x/ && touch " + marker})
        EXPECT_FALSE(CQRVOpenWebAddress(hostile)) << hostile;
    juce::Thread::sleep(300);
    EXPECT_FALSE(juce::File(marker).exists());
    EXPECT_TRUE(recorder.calls().isEmpty());
}
