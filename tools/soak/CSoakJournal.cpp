/*
 * Keeps a lock-free record of what each actor is doing and a ring of the last 40 steps, written
 * through atomics from any thread and printed with write(2) when the run fails, crashes or a
 * sanitizer reports. fail prints the failure and that context, then leaves the process with exit
 * code 3; a thread that fails while another is already failing sleeps forever, so only one report
 * is printed. installCrashReports sets a SIGUSR2 handler that prints the receiving thread's stack,
 * which printStackOf uses to ask one thread for its stack. Without sanitizers it also sets crash
 * handlers that print context and stack, then raise the signal again. Frames are named by
 * addr2line, one run per module, with backtrace_symbols_fd as the fallback.
 */
#include "CSoakJournal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if QRV_SOAK_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace
{
constexpr int journalLength = 40;
constexpr int actorCount = static_cast<int>(CSoakActor::count);
constexpr int failureExitCode = 3;

// Indexed by the CSoakActor value, so this order must follow that enumeration's.
const char* const actorNames[actorCount] = {"audio thread", "message thread", "state thread",
                                            "automation thread", "watchdog"};

// A sequence of 0 marks a slot never written, or one being written right now.
struct Step
{
    std::atomic<std::uint64_t> sequence{0};
    std::atomic<double> seconds{0.0};
    std::atomic<int> actor{0};
    std::atomic<const char*> what{nullptr};
    std::atomic<const char*> detail{nullptr};
};

// Each actor's latest mark, overwritten in place; no history is kept here.
struct Current
{
    std::atomic<double> since{0.0};
    std::atomic<const char*> what{nullptr};
    std::atomic<const char*> detail{nullptr};
};

// Set at static initialisation and reset by start, so seconds() counts from the run's start.
std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
std::atomic<std::uint64_t> runSeed{0};
// Starts at 1 so that 0 can stay the unwritten mark.
std::atomic<std::uint64_t> nextSequence{1};
Step journal[journalLength];
Current current[actorCount];
std::atomic<bool> failing{false};
std::atomic<bool> stackPrinted{false};
std::atomic<const char*> stackHeading{"the thread that stopped answering"};

// Formats into a buffer on the stack and writes it: usable where only write(2) may be called.
__attribute__((format(printf, 1, 2))) void say(const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (length > 0)
    {
        // vsnprintf returns the length it wanted, not what it wrote: a wanted 700 is cut to 511,
        // the bytes the buffer holds before its terminator.
        const auto size = static_cast<size_t>(std::min<int>(length, static_cast<int>(sizeof(line)) - 1));
        const ssize_t ignored = ::write(STDERR_FILENO, line, size);
        (void)ignored;
    }
}

#if !QRV_SOAK_SANITIZED
constexpr int maxFrames = 64;
constexpr const char* addr2line = "/usr/bin/addr2line";
constexpr int nameBytes = 256;

// Copies as much of a text as fits, always terminated.
void copyText(char* into, const char* text)
{
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(nameBytes) - 1);
    std::memcpy(into, text, length);
    into[length] = '\0';
}

// Runs addr2line on one module's addresses and reads back one line per address.
void nameInModule(const char* module, char (*addresses)[32], int count, char (*names)[nameBytes])
{
    int out[2];
    if (::pipe(out) != 0)
        return;
    // Six fixed arguments, up to maxFrames addresses and the closing null fit in maxFrames + 8.
    const char* arguments[maxFrames + 8] = {"addr2line", "-f", "-C", "-p", "-e", module};
    for (int i = 0; i < count; ++i)
        arguments[6 + i] = addresses[i];
    arguments[6 + count] = nullptr;
    const pid_t child = ::fork();
    // The child sends its output into the pipe and exits with 127 if the program cannot be
    // started.
    if (child == 0)
    {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::execv(addr2line, const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    ::close(out[1]);
    char text[maxFrames * nameBytes];
    size_t length = 0;
    // Reads until end of file or a full buffer, keeping one byte for the terminator.
    for (ssize_t got = 1; got > 0 && length < sizeof(text) - 1; length += static_cast<size_t>(got))
        if ((got = ::read(out[0], text + length, sizeof(text) - 1 - length)) <= 0)
            break;
    ::close(out[0]);
    // A failed fork returns -1, so there is no child to wait for; the read above then ended at
    // once because the write end was closed.
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    text[length] = '\0';
    char* line = text;
    // Lines come back in the order the addresses were given; names past the last line stay empty,
    // since the caller zeroed them.
    for (int i = 0; i < count && *line != '\0'; ++i)
    {
        char* end = std::strchr(line, '\n');
        if (end != nullptr)
            *end = '\0';
        copyText(names[i], line);
        if (end == nullptr)
            break;
        line = end + 1;
    }
}

// The plug-in's symbols are hidden from the dynamic linker, so the frames are named by addr2line
// from each module's own symbol table, one run per module. False when it cannot be run.
bool nameFrames(void* const* frames, int count)
{
    // False lets the caller fall back to backtrace_symbols_fd.
    if (::access(addr2line, X_OK) != 0)
        return false;
    Dl_info modules[maxFrames] = {};
    char names[maxFrames][nameBytes] = {};
    bool named[maxFrames] = {};
    // Frames outside any known module are marked done here and print as "?".
    for (int i = 0; i < count; ++i)
        if (::dladdr(frames[i], &modules[i]) == 0 || modules[i].dli_fname == nullptr)
            named[i] = true;
    // Each frame not yet done starts a group holding every later frame from the same module, which
    // then gets a single addr2line run.
    for (int first = 0; first < count; ++first)
    {
        if (named[first])
            continue;
        int indexes[maxFrames];
        char addresses[maxFrames][32];
        char found[maxFrames][nameBytes] = {};
        int n = 0;
        for (int i = first; i < count; ++i)
        {
            if (named[i] || modules[i].dli_fbase != modules[first].dli_fbase)
                continue;
            // A return address names the instruction after the call.
            const auto offset = static_cast<unsigned long>(static_cast<const char*>(frames[i]) -
                                                           static_cast<const char*>(modules[i].dli_fbase)) -
                                (i > 0 ? 1 : 0);
            // For example, a return address 0x1234 bytes into its module, in any frame but the
            // first, is asked for as 0x1233.
            std::snprintf(addresses[n], sizeof(addresses[n]), "0x%lx", offset);
            indexes[n++] = i;
            named[i] = true;
        }
        nameInModule(modules[first].dli_fname, addresses, n, found);
        const char* slash = std::strrchr(modules[first].dli_fname, '/');
        const char* file = slash != nullptr ? slash + 1 : modules[first].dli_fname;
        for (int k = 0; k < n; ++k)
        {
            char* name = names[indexes[k]];
            // An empty answer prints as "?", followed by the module's file name and the offset
            // that was asked for.
            copyText(name, found[k][0] != '\0' ? found[k] : "?");
            const size_t used = std::strlen(name);
            std::snprintf(name + used, static_cast<size_t>(nameBytes) - used, " (%.64s+%.20s)", file,
                          addresses[k]);
        }
    }
    // Every frame gets a line, including those no module claimed.
    for (int i = 0; i < count; ++i)
        say("  #%-2d %s\n", i, names[i][0] != '\0' ? names[i] : "?");
    return true;
}
#endif

void printCurrentStack()
{
#if QRV_SOAK_SANITIZED
    __sanitizer_print_stack_trace();
#else
    void* frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);
    if (!nameFrames(frames, count))
        ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
#endif
}

void answerStackRequest(int)
{
    // Runs on the thread that received SIGUSR2, so the stack printed is that thread's own.
    say("qrv-soak: stack of %s:\n", stackHeading.load());
    printCurrentStack();
    // Set last, so printStackOf stops waiting only after the whole stack is out.
    stackPrinted = true;
}

#if QRV_SOAK_SANITIZED
// When a sanitizer last printed: its report takes seconds to symbolize, on the thread it caught,
// which must not look stuck meanwhile.
std::atomic<double> sanitizerPrintedAt{-1.0};
// For 300 s after a sanitizer's last print, isEnding stays true.
constexpr double sanitizerReportSeconds = 300.0;

void afterSanitizerReport()
{
    CSoakJournal::printContext("a sanitizer report (above) ended the run");
}
#else
const char* signalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "a signal";
    }
}

void reportCrash(int signal)
{
    // From here fail on any other thread sleeps instead of printing, and isEnding reports true.
    failing = true;
    char heading[64];
    std::snprintf(heading, sizeof(heading), "CRASHED with %s", signalName(signal));
    CSoakJournal::printContext(heading);
    // PR_GET_NAME writes at most 16 bytes including the terminator, so 17 zeroed bytes always
    // leave the name terminated.
    char thread[17] = {};
    ::prctl(PR_GET_NAME, thread);
    say("qrv-soak: stack of the crashing thread (\"%s\"):\n", thread);
    printCurrentStack();
    // The handler was reset on entry: the signal now ends the process as it would have.
    ::raise(signal);
}

// A crash by stack overflow needs a stack of its own to be reported on.
void giveThisThreadASignalStack()
{
    // 64 KiB per thread, kept in thread-local storage so every thread that calls this has a stack
    // of its own.
    static thread_local char alternate[1 << 16];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof(alternate);
    ::sigaltstack(&stack, nullptr);
}
#endif
} // namespace

void CSoakJournal::start(std::uint64_t seed)
{
    // Restarts the clock, so the times printed count from this call.
    startTime = std::chrono::steady_clock::now();
    runSeed = seed;
}

double CSoakJournal::seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
}

void CSoakJournal::mark(CSoakActor actor, const char* what, const char* detail)
{
    // Only this actor's current entry changes; the ring is written by note alone.
    const int index = static_cast<int>(actor);
    current[index].since.store(seconds(), std::memory_order_relaxed);
    current[index].what.store(what, std::memory_order_relaxed);
    current[index].detail.store(detail, std::memory_order_relaxed);
}

void CSoakJournal::note(CSoakActor actor, const char* what, const char* detail)
{
    mark(actor, what, detail);
    const double now = seconds();
    const int index = static_cast<int>(actor);

    // Each call claims a unique sequence, and its slot is the sequence modulo 40: sequence 41
    // reuses slot 1.
    const std::uint64_t sequence = nextSequence.fetch_add(1, std::memory_order_relaxed);
    Step& step = journal[sequence % journalLength];
    // Zeroing first makes a reader skip the slot while its fields change; the release store below
    // publishes it whole.
    step.sequence.store(0, std::memory_order_relaxed);
    step.seconds.store(now, std::memory_order_relaxed);
    step.actor.store(index, std::memory_order_relaxed);
    step.what.store(what, std::memory_order_relaxed);
    step.detail.store(detail, std::memory_order_relaxed);
    step.sequence.store(sequence, std::memory_order_release);
}

void CSoakJournal::printContext(const char* heading)
{
    say("qrv-soak: %s after %.3f s (seed %llu)\n", heading, seconds(),
        static_cast<unsigned long long>(runSeed.load()));
    for (int actor = 0; actor < actorCount; ++actor)
    {
        // Actors that have never been marked print nothing.
        const char* what = current[actor].what.load(std::memory_order_relaxed);
        if (what == nullptr)
            continue;
        const char* detail = current[actor].detail.load(std::memory_order_relaxed);
        say("  %s: %s%s%s (since %.3f s)\n", actorNames[actor], what, detail != nullptr ? ": " : "",
            detail != nullptr ? detail : "", current[actor].since.load(std::memory_order_relaxed));
    }
    // The ring in the order written; a step being overwritten meanwhile is skipped.
    std::uint64_t sequences[journalLength];
    int count = 0;
    for (auto& step : journal)
        if (const auto sequence = step.sequence.load(std::memory_order_acquire); sequence != 0)
            sequences[count++] = sequence;
    // Sorting by sequence prints the surviving steps from oldest to newest, whichever slots they
    // sit in.
    std::sort(sequences, sequences + count);
    say("  last steps:\n");
    for (int i = 0; i < count; ++i)
    {
        const Step& step = journal[sequences[i] % journalLength];
        const char* what = step.what.load(std::memory_order_relaxed);
        const char* detail = step.detail.load(std::memory_order_relaxed);
        say("    %9.3f s  %-17s %s%s%s\n", step.seconds.load(std::memory_order_relaxed),
            actorNames[step.actor.load(std::memory_order_relaxed)], what != nullptr ? what : "",
            detail != nullptr ? ": " : "", detail != nullptr ? detail : "");
    }
}

void CSoakJournal::fail(const std::string& what)
{
    // Only the first failing thread reports; every later caller sleeps here until the first has
    // ended the process.
    if (failing.exchange(true))
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    // Flushing stdout puts anything already written there ahead of the failure lines, which go
    // straight to stderr.
    std::fflush(stdout);
    say("qrv-soak: FAILED after %.3f s (seed %llu): %s\n", seconds(),
        static_cast<unsigned long long>(runSeed.load()), what.c_str());
    printContext("state at the failure");
    // Straight to the kernel: a sanitizer's _exit would wait for its own locks, which a thread
    // caught in a report may hold.
    ::syscall(SYS_exit_group, failureExitCode);
    ::_exit(failureExitCode);
}

void CSoakJournal::installCrashReports()
{
    struct sigaction request
    {
    };
    request.sa_handler = answerStackRequest;
    sigemptyset(&request.sa_mask);
    // SA_RESTART makes system calls that the stack request interrupts resume on the target thread
    // instead of failing.
    request.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR2, &request, nullptr);
#if QRV_SOAK_SANITIZED
    __sanitizer_set_death_callback(afterSanitizerReport);
#else
    // The first backtrace loads the unwinder, which must not happen inside a handler.
    void* frames[1];
    ::backtrace(frames, 1);
    // This covers the calling thread only; other threads get theirs through prepareThread.
    giveThisThreadASignalStack();
    struct sigaction crash
    {
    };
    crash.sa_handler = reportCrash;
    sigemptyset(&crash.sa_mask);
    // SA_RESETHAND restores the default action, so the raise at the end of reportCrash ends the
    // process; SA_ONSTACK runs the handler on the alternate stack.
    crash.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(signal, &crash, nullptr);
#endif
}

void CSoakJournal::prepareThread()
{
#if !QRV_SOAK_SANITIZED
    // Each thread calls this for itself, since an alternate signal stack belongs to one thread.
    giveThisThreadASignalStack();
#endif
}

bool CSoakJournal::isEnding()
{
#if QRV_SOAK_SANITIZED
    // While a sanitizer report is being printed, the thread it caught counts as ending, so its
    // stall is not taken for a hang.
    const double printed = sanitizerPrintedAt.load();
    if (printed >= 0.0 && seconds() - printed < sanitizerReportSeconds)
        return true;
#endif
    return failing.load();
}

#if QRV_SOAK_SANITIZED
// The sanitizers' runtime calls this for everything it prints.
extern "C" __attribute__((visibility("default"))) void __sanitizer_on_print(const char*)
{
    // Records only the time, which isEnding compares against its 300 s window.
    sanitizerPrintedAt = CSoakJournal::seconds();
}
#endif

bool CSoakJournal::printStackOf(unsigned long thread, int waitMs, const char* heading)
{
    stackHeading = heading;
    // Cleared before the signal, so a stack printed by an earlier request does not end this wait.
    stackPrinted = false;
    // False at once when the signal cannot be sent.
    if (::pthread_kill(static_cast<pthread_t>(thread), SIGUSR2) != 0)
        return false;
    // Polls every 10 ms: a waitMs of 1000 allows up to 100 checks before giving up with false.
    for (int waited = 0; waited < waitMs && !stackPrinted; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return stackPrinted;
}
