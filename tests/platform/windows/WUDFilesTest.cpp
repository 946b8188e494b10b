// The Windows backend's files, module path, open-file limit and clock, run under wine.
#include "WUDFiles.h"
#include "WUDTicks.h"
#include "WUDWindows.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

class WUDFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and tick count make the folder name unlikely to clash with another run.
        folder = fs::temp_directory_path() / (L"wudfiles-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                              std::to_wstring(::GetTickCount()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // Writes a file by its wide name and gives back its UTF-8 path with "\" separators.
    std::string write(const std::wstring& name, const std::string& bytes)
    {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        // path is built with "\" separators, so the returned UTF-8 path uses them too.
        return utf8(path);
    }
    static std::string utf8(const fs::path& path) { return WUDUtf8FromWide(path.wstring()); }

    static std::string readAll(std::FILE* file)
    {
        // Reads at most 16 bytes, which is enough for these short files, trims the string to what
        // was read and closes the stream.
        std::string bytes(16, '\0');
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        return bytes;
    }

    fs::path folder;
};

TEST_F(WUDFiles, OpensByUtf8PathWithEitherSeparator)
{
    // "Flügel – ü" and a name outside every single-byte code page.
    const std::string path = write(L"Fl\u00fcgel \u2013 \u00fc \u97f3.wav", "RIFF");
    // rfind from index 2 finds ":\" only at index 1 when the path starts with a drive letter such
    // as "C:\", which the "\\?\" spelling below needs.
    ASSERT_EQ(path.rfind(":\\", 2), 1u) << "a drive-letter path: " << path;
    std::string forward = path;
    for (char& c : forward)
        if (c == '\\')
            c = '/';
    // The same file opened by its native path, with forward slashes, and with the long-path
    // prefix.
    for (const std::string& p : {path, forward, "\\\\?\\" + path})
    {
        std::FILE* file = WUDOpenFile(p);
        ASSERT_NE(file, nullptr) << p;
        EXPECT_EQ(readAll(file), "RIFF") << p;
    }
}

TEST_F(WUDFiles, OpensAPathLongerThanTheOldLimit)
{
    // Beyond MAX_PATH only with the long-path prefix; the conversion itself has no length limit.
    std::wstring nested = L"\\\\?\\" + folder.wstring();
    // Each level adds 31 characters (a separator and 30 letters), so twelve levels add 372
    // characters. Every CreateDirectoryW call uses the "\\?\" prefix because these paths exceed
    // MAX_PATH.
    for (int i = 0; i < 12; ++i)
    {
        nested += L"\\" + std::wstring(30, static_cast<wchar_t>(L'a' + i));
        ASSERT_TRUE(::CreateDirectoryW(nested.c_str(), nullptr)) << i;
    }
    const std::wstring file = nested + L"\\long.wav";
    std::FILE* out = ::_wfopen(file.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    std::fputs("data", out);
    std::fclose(out);
    // The UTF-8 path keeps the "\\?\" prefix that WUDOpenFile then receives.
    const std::string path = WUDUtf8FromWide(file);
    ASSERT_GT(path.size(), 400u);
    std::FILE* in = WUDOpenFile(path);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(readAll(in), "data");
}

TEST_F(WUDFiles, RefusesWhatIsNotARegularFile)
{
    const std::string file = write(L"x.wav", "x");
    // NUL and CON are device names. The embedded NUL byte must not cut the path down to the real
    // x.wav, and bytes that are not UTF-8 must fail rather than be converted.
    const std::string cases[] = {
        "",
        utf8(folder),
        utf8(folder / L"missing.wav"),
        "NUL",
        "CON",
        std::string(file) + '\0' + "tail",
        "C:\\\xff\xfe.wav", // not UTF-8
    };
    for (const auto& path : cases)
    {
        std::FILE* opened = WUDOpenFile(path);
        EXPECT_EQ(opened, nullptr) << path;
        if (opened != nullptr)
            std::fclose(opened);
    }
}

TEST_F(WUDFiles, TellsFoldersFromFiles)
{
    fs::create_directories(folder / L"\u00c4pfel");
    EXPECT_TRUE(WUDIsFolder(utf8(folder / L"\u00c4pfel")));
    // A trailing separator and the drive root still count as folders.
    EXPECT_TRUE(WUDIsFolder(utf8(folder) + "\\"));
    EXPECT_TRUE(WUDIsFolder(utf8(folder.root_path())));
    EXPECT_FALSE(WUDIsFolder(write(L"f", "")));
    EXPECT_FALSE(WUDIsFolder(utf8(folder / L"none")));
    EXPECT_FALSE(WUDIsFolder(""));
}

TEST(WUDOpenFileLimit, RaisesTheRuntimeLimitButNeverLowersIt)
{
    // _getmaxstdio reports the C runtime's stream limit. The later request for 16 returns 2048 and
    // leaves the limit unchanged.
    const long raised = WUDRaiseOpenFileLimit(2048);
    EXPECT_EQ(raised, 2048);
    EXPECT_EQ(::_getmaxstdio(), 2048);
    EXPECT_EQ(WUDRaiseOpenFileLimit(16), 2048);
    EXPECT_EQ(::_getmaxstdio(), 2048);
}

TEST(WUDModulePath, NamesTheExecutableForAnAddressInIt)
{
    const std::string path = WUDModulePath(reinterpret_cast<const void*>(&WUDModulePath));
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
    EXPECT_TRUE(path.ends_with("\\qrv_platform_tests.exe")) << path;
    EXPECT_TRUE(WUDModulePath(nullptr).empty());
}

TEST(WUDRandomSeed, DiffersBetweenCalls)
{
    EXPECT_NE(WUDRandomSeed(), WUDRandomSeed());
}

TEST(WUDExtendTicks, RunsOnAcrossTheWrapAndNeverGoesBack)
{
    struct Case
    {
        std::uint64_t previous;
        std::uint32_t now;
        std::uint64_t expected;
    };
    // A reading no newer than previous keeps the result at previous: 990 after 1000 stays 1000. A
    // reading of 0x10 after 0xfffffff0 counts as a wrap, so the upper 32 bits advance by one,
    // giving 0x100000010. A reading of 0xfffffff0 taken before the wrap but seen after 0x100000010
    // leaves the result unchanged.
    const Case cases[] = {
        {1000, 1500, 1500},
        {1000, 1000, 1000},
        {1000, 990, 1000}, // a reading older than another thread's
        {0xfffffff0ull, 0x10, 0x100000010ull},
        {0x3fffffff0ull, 0x5, 0x400000005ull},
        {0x100000010ull, 0xfffffff0u, 0x100000010ull}, // from before the wrap, read late
    };
    for (const auto& c : cases)
        EXPECT_EQ(WUDExtendTicks(c.previous, c.now), c.expected) << c.previous << " " << c.now;
}
