// Counts what a real-time thread must not do, for one thread while a scope is open: heap
// allocations (operator new in all its forms and malloc, calloc and realloc, which the framework
// uses directly) and blocking lock acquisitions (pthread_mutex_lock, under std::mutex, the
// framework's CriticalSection and the engine's MMutex, and the read-write locks' blocking forms).
// Link the qrv_allocation_counter library to replace those functions in a test binary. Under a
// sanitizer the runtime owns them, and nothing is counted.
#pragma once

// False when this build cannot count (a sanitizer's runtime replaces the allocation and lock
// functions).
bool testAllocationCountingAvailable();

class TestAllocationScope
{
public:
    TestAllocationScope();
    ~TestAllocationScope();
    TestAllocationScope(const TestAllocationScope&) = delete;
    TestAllocationScope& operator=(const TestAllocationScope&) = delete;

    // Allocations made on this thread since the scope opened.
    long count() const;
    // Blocking lock acquisitions made on this thread since the scope opened (try-locks are not).
    long locks() const;

private:
    long startCount;
    long startLocks;
};
