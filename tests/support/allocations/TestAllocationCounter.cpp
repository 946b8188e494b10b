/*
 * Replaces the C allocation functions, operator new and delete, and the blocking pthread lock
 * functions for the whole test binary. Each replacement forwards to glibc's own function after
 * bumping a thread-local counter, but only while that thread's counting flag is set.
 * TestAllocationScope turns the flag on, records the totals it starts from and reports the
 * difference. When a sanitizer is detected, none of the replacements are compiled and
 * testAllocationCountingAvailable reports false.
 */
#include "TestAllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <pthread.h>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports sanitizers through __has_feature; GCC defines the macros tested below.
#define QRV_NO_ALLOCATION_COUNT 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define QRV_NO_ALLOCATION_COUNT 1
#endif

namespace
{
// Per thread, so another thread's allocations and locks never count toward an open scope.
thread_local bool counting = false;
// Running totals are never reset; a scope reports the change since it opened.
thread_local long allocations = 0;
thread_local long blockingLocks = 0;

// Unused where a sanitizer owns the functions that call them.
[[maybe_unused]] void note()
{
    if (counting)
        ++allocations;
}

[[maybe_unused]] void noteLock()
{
    if (counting)
        ++blockingLocks;
}
} // namespace

#ifndef QRV_NO_ALLOCATION_COUNT
// Calling the __libc_ entry points, not malloc itself, keeps these replacements from calling
// themselves endlessly.
extern "C"
{
    // glibc's own allocator, behind the interposed C allocation functions.
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);

    void* malloc(std::size_t size)
    {
        note();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        note();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size)
    {
        note();
        return __libc_realloc(pointer, size);
    }

    // glibc's own lock functions, behind the interposed ones (exported under their original
    // version only, hence named with it). A blocking acquisition is counted whether or not it had
    // to wait: on a real-time thread it may, whenever another thread holds the lock. Try-locks
    // never wait and are not interposed.
    int glibcMutexLock(pthread_mutex_t*);
    int glibcReadLock(pthread_rwlock_t*);
    int glibcWriteLock(pthread_rwlock_t*);
    // .symver binds each local name to glibc's versioned lock symbol, so the call reaches glibc
    // rather than the replacement below.
    __asm__(".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
    __asm__(".symver glibcReadLock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
    __asm__(".symver glibcWriteLock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        noteLock();
        return glibcMutexLock(mutex);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        noteLock();
        return glibcReadLock(lock);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        noteLock();
        return glibcWriteLock(lock);
    }
}

// Counted once, inside the replaced malloc; a zero size becomes 1 so each call returns a distinct
// pointer.
void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc requires: 40 bytes
    // at alignment 32 request 64. aligned_alloc is not replaced, so the count is taken here.
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align))
    {
        note();
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}

// Every delete form calls free, matching malloc and aligned_alloc; frees are not counted.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

bool testAllocationCountingAvailable()
{
    return true;
}
#else
bool testAllocationCountingAvailable()
{
    return false;
}
#endif

// The starting totals are taken before counting turns on.
TestAllocationScope::TestAllocationScope() : startCount(allocations), startLocks(blockingLocks)
{
    counting = true;
}

TestAllocationScope::~TestAllocationScope()
{
    // Counting stops for the whole thread, including any scope still open around this one.
    counting = false;
}

long TestAllocationScope::count() const
{
    // Can be read while the scope is open, giving the count so far.
    return allocations - startCount;
}

long TestAllocationScope::locks() const
{
    return blockingLocks - startLocks;
}
