/*
 * Makes a fresh folder with mkdtemp, keeping an empty path on failure, and removes it recursively,
 * ignoring errors.
 */
#include "TestTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

TestTempFolder::TestTempFolder()
{
    char pattern[] = "/tmp/qrvtestXXXXXX";
    if (::mkdtemp(pattern) != nullptr)
        folder = pattern;
}

TestTempFolder::~TestTempFolder()
{
    if (!folder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}
