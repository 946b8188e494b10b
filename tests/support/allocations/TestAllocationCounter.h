// Counts the heap allocations that one thread makes while a scope is open: operator new in all
// its forms and malloc, calloc and realloc, which the framework uses directly. Link the
// qrv_allocation_counter library to replace the allocation functions in a test binary. Under a
// sanitizer the runtime owns those functions, and nothing is counted.
#pragma once

// False when this build cannot count (a sanitizer's runtime replaces the allocation functions).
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

private:
    long startCount;
};
