// A fresh folder under /tmp for one test's files, removed with everything in it on destruction.
#pragma once

#include <string>

class TestTempFolder
{
public:
    TestTempFolder();
    ~TestTempFolder();
    TestTempFolder(const TestTempFolder&) = delete;
    TestTempFolder& operator=(const TestTempFolder&) = delete;

    // The full path of a file in the folder; empty folder path when it could not be made.
    std::string path(const std::string& name) const { return folder + "/" + name; }
    const std::string& root() const { return folder; }

private:
    std::string folder;
};
