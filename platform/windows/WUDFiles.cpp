#include "WUDFiles.h"

#include "WUDBitMix.h"
#include "WUDText.h"
#include "WUDWindows.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <ctime>
#include <io.h>

std::FILE* WUDOpenFile(const std::string& path)
{
    // Converted without a fixed-size buffer, so long paths open too.
    const std::wstring wide = WUDWideFromUtf8(path);
    if (wide.empty())
        return nullptr;
    std::FILE* stream = ::_wfopen(wide.c_str(), L"rb");
    if (stream == nullptr)
        return nullptr;
    // Devices (CON, NUL, COM1...) and pipes open like files but may block a read or never end.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK)
    {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

std::int64_t WUDReadAt(std::FILE* stream, void* destination, std::size_t count, std::uint64_t offset)
{
    const int descriptor = stream != nullptr ? ::_fileno(stream) : -1;
    const auto handle =
        descriptor >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)) : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    auto* bytes = static_cast<char*>(destination);
    std::size_t done = 0;
    while (done < count)
    {
        // The offset rides in the OVERLAPPED record. This moves the handle's own file pointer,
        // which no reader relies on: every read names its offset.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, bytes + done, wanted, &got, &at) || got == 0)
            break;
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

bool WUDPathsEqual(const std::string& a, const std::string& b)
{
    std::string slashedA = a;
    std::string slashedB = b;
    std::replace(slashedA.begin(), slashedA.end(), '/', '\\');
    std::replace(slashedB.begin(), slashedB.end(), '/', '\\');
    return WUDEqualsIgnoringCase(slashedA, slashedB);
}

bool WUDIsFolder(const std::string& path)
{
    const std::wstring wide = WUDWideFromUtf8(path);
    if (wide.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

long WUDRaiseOpenFileLimit(long wanted)
{
    const int current = ::_getmaxstdio();
    if (wanted <= current)
        return current;
    const int target = wanted > INT_MAX ? INT_MAX : static_cast<int>(wanted);
    return ::_setmaxstdio(target) == target ? target : ::_getmaxstdio();
}

std::string WUDModulePath(const void* addressInModule)
{
    HMODULE module = nullptr;
    if (addressInModule == nullptr || !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                            static_cast<LPCWSTR>(addressInModule), &module))
        return {};
    // The wide name, so that a folder name outside the system's code page survives; the buffer
    // grows until the name fits (the call truncates silently at the buffer's size).
    constexpr DWORD longestPath = 32768;
    for (DWORD size = MAX_PATH; size <= longestPath; size *= 2)
    {
        std::wstring name(size, L'\0');
        const DWORD length = ::GetModuleFileNameW(module, name.data(), size);
        if (length == 0)
            return {};
        if (length < size)
        {
            name.resize(length);
            return WUDUtf8FromWide(name);
        }
    }
    return {};
}

std::uint64_t WUDRandomSeed()
{
    static std::atomic<std::uint64_t> calls{0};
    LARGE_INTEGER ticks{};
    ::QueryPerformanceCounter(&ticks);
    const auto now = static_cast<std::uint64_t>(::_time64(nullptr));
    return WUDMixBits(now ^ (static_cast<std::uint64_t>(ticks.QuadPart) << 1) ^
                      (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
                      (calls.fetch_add(1) * WUDSeedStep));
}
