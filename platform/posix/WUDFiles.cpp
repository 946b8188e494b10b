/*
 * Gives the POSIX loader its file and process helpers. Streams open only on regular files. They
 * are read by offset with pread, so no read depends on or moves the stream's position. The other
 * functions answer questions about folders, the open-file limit and the module's own path.
 * WUDRandomSeed mixes clocks, the process id and a call counter into seeds.
 */
#include "WUDFiles.h"

#include "WUDBitMix.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* WUDOpenFile(const std::string& path)
{
    // An embedded NUL would cut the path short at c_str and name another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return nullptr;
    // O_NONBLOCK so that opening a FIFO with no writer cannot hang the loader; it is cleared
    // again once the descriptor is known to be a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close(fd);
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

std::int64_t WUDReadAt(std::FILE* stream, void* destination, std::size_t count, std::uint64_t offset)
{
    const int fd = stream != nullptr ? ::fileno(stream) : -1;
    if (fd < 0)
        return -1;
    auto* bytes = static_cast<char*>(destination);
    std::size_t done = 0;
    // The loop stops once the offset passes LLONG_MAX. The result counts the bytes read, which is
    // fewer than count at end of file, on an error or at that limit.
    while (done < count && offset + done <= static_cast<std::uint64_t>(LLONG_MAX))
    {
        const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file. Any failure other than EINTR ends the read with what was already
        // done.
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool WUDPathsEqual(const std::string& a, const std::string& b)
{
    // File names are bytes here; a case-blind file system mounted somewhere is not guessed at.
    return a == b;
}

bool WUDIsFolder(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

long WUDRaiseOpenFileLimit(long wanted)
{
    struct rlimit limit
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    // A limit that is already high enough, or unlimited, is reported as it is, with unlimited
    // given as LONG_MAX.
    if (limit.rlim_cur == RLIM_INFINITY || (wanted >= 0 && limit.rlim_cur >= static_cast<rlim_t>(wanted)))
        return limit.rlim_cur == RLIM_INFINITY ? LONG_MAX : static_cast<long>(limit.rlim_cur);
    rlim_t target = static_cast<rlim_t>(wanted);
    // The soft limit cannot pass the hard one: wanted 4096 with a hard limit of 1024 raises the
    // limit to 1024 only.
    if (limit.rlim_max != RLIM_INFINITY && target > limit.rlim_max)
        target = limit.rlim_max;
    struct rlimit raised = limit;
    raised.rlim_cur = target;
    if (target > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
        return static_cast<long>(target);
    // When setrlimit refuses or there is nothing to gain, the current limit stands.
    return static_cast<long>(limit.rlim_cur);
}

std::string WUDModulePath(const void* addressInModule)
{
    Dl_info info{};
    if (addressInModule == nullptr || ::dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0')
        return {};
    // dladdr reports the name the module was loaded by, which may be relative to the working folder.
    if (char* resolved = ::realpath(info.dli_fname, nullptr))
    {
        std::string path(resolved);
        // Given nullptr, realpath allocates its result with malloc, so it is freed here after the
        // copy.
        std::free(resolved);
        return path;
    }
    // A name that cannot be resolved is returned as dladdr gave it.
    return info.dli_fname;
}

std::uint64_t WUDRandomSeed()
{
    static std::atomic<std::uint64_t> calls{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The counter, times the step, keeps seeds taken within the same clock tick apart.
    return WUDMixBits(now ^ (ticks << 1) ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
                      (calls.fetch_add(1) * WUDSeedStep));
}
