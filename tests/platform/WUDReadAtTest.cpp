/*
 * Checks that WUDReadAt reads a count of bytes at an absolute offset of a stream from WUDOpenFile,
 * stops at the end of the file and returns -1 for a null stream. The TenBytes fixture writes a
 * ten-byte file into a temporary folder of its own and removes that folder when it is destroyed,
 * so it must outlive the open stream.
 */
#include "WUDFiles.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace
{
// A file of ten known bytes in a folder of its own, removed afterwards.
class TenBytes
{
public:
    // A suffix from WUDRandomSeed keeps this fixture's folder apart from others in the shared
    // temporary directory.
    TenBytes() : folder(fs::temp_directory_path() / ("wudreadat-" + std::to_string(WUDRandomSeed())))
    {
        fs::create_directories(folder);
        std::ofstream(folder / "ten.bin", std::ios::binary) << "0123456789";
    }
    ~TenBytes()
    {
        std::error_code error;
        // The error_code overload reports a failed removal in error instead of throwing from the
        // destructor.
        fs::remove_all(folder, error);
    }
    // The file's path in UTF-8, as the engine opens files.
    std::string path() const
    {
        const std::u8string utf8 = (folder / "ten.bin").u8string();
        // u8string holds char8_t, so its bytes are reinterpreted as char to build a plain
        // std::string.
        return {reinterpret_cast<const char*>(utf8.data()), utf8.size()};
    }

private:
    fs::path folder;
};
} // namespace

TEST(WUDReadAt, ReadsAtAnOffsetUpToTheEndOfTheFile)
{
    const TenBytes fixture;
    std::FILE* file = WUDOpenFile(fixture.path());
    ASSERT_NE(file, nullptr);
    struct Case
    {
        std::uint64_t offset;
        std::size_t count;
        std::int64_t got;
        std::string bytes;
    };
    // For example, five bytes asked at offset 8 give only "89" and 2. Offset 10, the file's end,
    // gives 0, and an offset near UINT64_MAX also gives 0 rather than -1.
    for (const Case& c : {Case{3, 4, 4, "3456"}, Case{8, 5, 2, "89"}, Case{0, 10, 10, "0123456789"},
                          Case{10, 1, 0, ""}, Case{UINT64_MAX - 1, 4, 0, ""}})
    {
        // The buffer starts as dots, and only the first got bytes are compared.
        std::string bytes(c.count, '.');
        EXPECT_EQ(WUDReadAt(file, bytes.data(), c.count, c.offset), c.got) << c.offset;
        EXPECT_EQ(bytes.substr(0, static_cast<std::size_t>(c.got)), c.bytes);
    }
    std::fclose(file);
    char byte = 0;
    // A null stream yields -1, unlike the 0 returned at the end of the file.
    EXPECT_EQ(WUDReadAt(nullptr, &byte, 1, 0), -1);
}
