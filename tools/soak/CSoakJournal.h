// What each of the soak's threads is doing and has just done, kept so that a failure can say
// what happened and when: the seconds since the start, the seed, every thread's current step
// and the last steps of all of them. Any thread may write; a crash handler may read.
#pragma once

#include <cstdint>
#include <string>

enum class CSoakActor
{
    audio,
    message,
    states,
    automation,
    watchdog,
    count
};

namespace CSoakJournal
{
// Starts the clock; the seed is printed with every failure.
void start(std::uint64_t seed);
double seconds();

// `what` and `detail` must be texts that live for the whole run (literals). A note is also kept
// among the last steps; a mark (for the steps a thread repeats all the time) only says what the
// thread is doing now.
void note(CSoakActor actor, const char* what, const char* detail = nullptr);
void mark(CSoakActor actor, const char* what, const char* detail = nullptr);

// Prints "qrv-soak: FAILED after S s (seed N): what", the threads' current steps and the last
// steps, then ends the process with exit code 3. The first failure wins; a later caller waits.
[[noreturn]] void fail(const std::string& what);

// The same report, without ending the process, for a sanitizer or a signal that ends it.
void printContext(const char* heading);

// True once a failure, a crash or a sanitizer's report is being reported: nothing else need be
// watched.
bool isEnding();

// Release builds: a crash prints the report and the crashing thread's stack before the process
// ends as the signal ends it. Sanitizer builds: the sanitizer's own report is followed by ours.
void installCrashReports();
// Called first by each of the soak's threads, so that a stack overflow there is reported too.
void prepareThread();

// Asks `thread` to print its own stack under "stack of <heading>:" (a signal it answers) and
// waits for it up to waitMs; false when it did not answer in time. `heading` must be a literal.
bool printStackOf(unsigned long thread, int waitMs, const char* heading);
} // namespace CSoakJournal
