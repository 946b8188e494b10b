// qrv-window-watch: waits on the Windows side (under wine, in the desktop of the program it
// watches) for a shown top-level window with a given title whose controls show a given text, such
// as a message box the plug-in puts up; then answers it as a person would (OK) and writes
// what it found to a file: "found: ..." or, at the time limit, "none: ...", with the windows seen.
//
//   qrv-window-watch TITLE TEXT SECONDS REPORT
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// How often the windows are looked at again while the one wanted is not there.
constexpr auto lookAgain = std::chrono::milliseconds(50);

std::wstring textOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

std::wstring classOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

struct Search
{
    std::wstring title;
    std::wstring text;
    HWND found = nullptr;
    std::set<std::wstring> seen; // every shown top-level window met: title [class] and controls' texts
};

BOOL CALLBACK addChildText(HWND child, LPARAM texts)
{
    const auto text = textOf(child);
    if (!text.empty())
        reinterpret_cast<std::wstring*>(texts)->append(L" | " + text);
    return TRUE;
}

BOOL CALLBACK lookAt(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(window))
        return TRUE;
    std::wstring texts;
    EnumChildWindows(window, addChildText, reinterpret_cast<LPARAM>(&texts));
    const auto title = textOf(window);
    search.seen.insert(L"\n  \"" + title + L"\" [" + classOf(window) + L"]" + texts);
    if (title == search.title && texts.find(search.text) != std::wstring::npos)
    {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

void report(const wchar_t* path, const std::wstring& text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> utf8(static_cast<size_t>(bytes > 0 ? bytes : 1));
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    if (FILE* file = _wfopen(path, L"wb"))
    {
        std::fputs(utf8.data(), file);
        std::fclose(file);
    }
}
} // namespace

int main()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 5)
    {
        std::fputs("usage: qrv-window-watch TITLE TEXT SECONDS REPORT\n", stderr);
        return 1;
    }
    Search search;
    search.title = arguments[1];
    search.text = arguments[2];
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(_wtoi(arguments[3]));
    for (;;)
    {
        EnumWindows(lookAt, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr || std::chrono::steady_clock::now() > limit)
            break;
        std::this_thread::sleep_for(lookAgain);
    }
    std::wstring seen;
    for (const auto& window : search.seen)
        seen += window;
    if (search.found == nullptr)
    {
        report(arguments[4], L"none: no window \"" + search.title + L"\" showing \"" + search.text +
                                 L"\"; windows shown meanwhile:" + seen);
        return 1;
    }
    report(arguments[4], L"found:" + seen);
    // A box with only an OK button ignores WM_CLOSE.
    PostMessageW(search.found, WM_COMMAND, IDOK, 0);
    return 0;
}
