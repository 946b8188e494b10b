// Keeps the process's locale as it found it, for tests that set another one.
#pragma once

#include <clocale>
#include <string>

class TestLocaleGuard
{
public:
    TestLocaleGuard()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved = current != nullptr ? current : "C";
    }
    ~TestLocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }
    TestLocaleGuard(const TestLocaleGuard&) = delete;
    TestLocaleGuard& operator=(const TestLocaleGuard&) = delete;

private:
    std::string saved;
};
