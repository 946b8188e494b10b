/*
 * Checks the POSIX backend of the file helpers against the real system. The WUDFiles fixture makes
 * a private folder with mkdtemp before each test and removes it afterwards, and write puts named
 * files into it. Each test passes those files, or system objects such as a FIFO and /dev/null, to
 * the helpers. It then compares the results with what the system itself reports through ftell,
 * getrlimit or /proc/self/exe.
 */
#include "WUDFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

class WUDFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, and
        // afterwards it holds the created folder's name.
        char pattern[] = "/tmp/wudfilesXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes bytes in binary mode and returns the file's full path.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const auto path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path folder;
};

TEST_F(WUDFiles, OpensARegularFileByItsUtf8Path)
{
    // A name with ü and an en dash checks that the UTF-8 bytes reach the system unchanged.
    const auto path = write("Flügel – ü.wav", "RIFF");
    std::FILE* file = WUDOpenFile(path);
    ASSERT_NE(file, nullptr);
    char bytes[5] = {};
    EXPECT_EQ(std::fread(bytes, 1, 4, file), 4u);
    EXPECT_STREQ(bytes, "RIFF");
    std::fclose(file);
}

TEST_F(WUDFiles, RefusesEverythingButARegularFileWithoutBlocking)
{
    const auto fifo = (folder / "pipe").string();
    // A FIFO with no writer: opening it for reading with a plain open would wait for a writer, so
    // the test would hang unless WUDOpenFile rejects it first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a folder, a device, a missing file and the empty path must each give nullptr.
    const std::string refused[] = {fifo, folder.string(), "/dev/null", (folder / "missing.wav").string(), ""};
    for (const auto& path : refused)
    {
        std::FILE* file = WUDOpenFile(path);
        EXPECT_EQ(file, nullptr) << path;
        if (file != nullptr)
            std::fclose(file);
    }
}

TEST_F(WUDFiles, FollowsALinkToARegularFile)
{
    const auto target = write("a.wav", "x");
    const auto link = (folder / "link.wav").string();
    fs::create_symlink(target, link);
    std::FILE* file = WUDOpenFile(link);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

TEST_F(WUDFiles, TellsFoldersFromFiles)
{
    EXPECT_TRUE(WUDIsFolder(folder.string()));
    EXPECT_FALSE(WUDIsFolder(write("f", "")));
    EXPECT_FALSE(WUDIsFolder((folder / "none").string()));
    EXPECT_FALSE(WUDIsFolder(""));
}

TEST_F(WUDFiles, ReadsAtAnOffsetWithoutMovingTheStream)
{
    std::FILE* file = WUDOpenFile(write("ten.bin", "0123456789"));
    ASSERT_NE(file, nullptr);
    char byte = 0;
    EXPECT_EQ(WUDReadAt(file, &byte, 1, 7), 1);
    EXPECT_EQ(byte, '7');
    // Reading byte 7 leaves the stream's own position at 0, so the read does not go through the
    // stream's file position.
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
    char text[] = "abc";
    // An fmemopen stream has no file beneath it, so WUDReadAt must give -1.
    std::FILE* overMemory = ::fmemopen(text, 3, "rb");
    ASSERT_NE(overMemory, nullptr);
    EXPECT_EQ(WUDReadAt(overMemory, &byte, 1, 0), -1) << "no file beneath a stream over memory";
    std::fclose(overMemory);
}

TEST(WUDOpenFileLimit, RaisesButNeverLowers)
{
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // A request below the current soft limit leaves that limit as it was and returns it.
    const long afterLow = WUDRaiseOpenFileLimit(16);
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, before.rlim_cur);
    EXPECT_EQ(static_cast<rlim_t>(afterLow), now.rlim_cur);

    const long raised = WUDRaiseOpenFileLimit(2048);
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(static_cast<rlim_t>(raised), now.rlim_cur);
    // For example, a hard limit of 1024 caps the result at 1024. With a hard limit of 4096 and a
    // soft limit of 1024 the result is 2048, and a soft limit already at 4096 stays 4096.
    const rlim_t expected =
        before.rlim_max < 2048 ? before.rlim_max : std::max<rlim_t>(before.rlim_cur, 2048);
    EXPECT_EQ(now.rlim_cur, expected);
}

TEST(WUDModulePath, NamesTheExecutableForAnAddressInIt)
{
    const auto path = WUDModulePath(reinterpret_cast<const void*>(&WUDModulePath));
    // /proc/self/exe names the running executable, resolved to its canonical path for the
    // comparison.
    EXPECT_EQ(fs::path(path), fs::canonical("/proc/self/exe"));
    // A null address yields an empty path.
    EXPECT_TRUE(WUDModulePath(nullptr).empty());
}

TEST(WUDRandomSeed, DiffersBetweenCalls)
{
    EXPECT_NE(WUDRandomSeed(), WUDRandomSeed());
}
