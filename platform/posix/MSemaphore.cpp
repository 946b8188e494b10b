/*
 * Implements a counting semaphore with a ceiling on an unnamed POSIX semaphore. An atomic count
 * mirrors the kernel's value so that a release can refuse to pass the maximum. A release reserves
 * its slot in that count before posting, and each acquire path lowers it only after the kernel
 * wait succeeds. Timed waits run on the monotonic clock, so they do not depend on wall-clock
 * changes.
 */
#include "MSemaphore.h"

#include <cerrno>
#include <cmath>
#include <ctime>

MSemaphore::MSemaphore(int maximumCount, int initialCount)
{
    // The maximum is at least 1 and the initial count is clamped into 0..maximum, so (4, 9) starts
    // at 4.
    native.maximum = maximumCount < 1 ? 1 : maximumCount;
    native.count = initialCount < 0 ? 0 : (initialCount > native.maximum ? native.maximum : initialCount);
    sem_init(&native.semaphore, 0, static_cast<unsigned>(native.count.load()));
}

MSemaphore::~MSemaphore()
{
    sem_destroy(&native.semaphore);
}

bool MSemaphore::release()
{
    int current = native.count.load(std::memory_order_relaxed);
    // The compare-exchange reserves a slot before the post. A lost race reloads current and checks
    // the ceiling again, so two releases racing at maximum-1 let only one through.
    do
    {
        if (current >= native.maximum)
            return false;
    } while (!native.count.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel));
    sem_post(&native.semaphore);
    return true;
}

void MSemaphore::acquire()
{
    while (sem_wait(&native.semaphore) != 0 && errno == EINTR)
    {
    }
    native.count.fetch_sub(1, std::memory_order_acq_rel);
}

bool MSemaphore::tryAcquire()
{
    while (sem_trywait(&native.semaphore) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    native.count.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

bool MSemaphore::acquireFor(double milliseconds)
{
    if (!(milliseconds > 0.0))
        return tryAcquire();
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // For 2500.5 ms, whole is 2, tv_sec grows by 2 and tv_nsec by 500500000; the carry below keeps
    // tv_nsec under a second.
    const double whole = std::floor(milliseconds / 1000.0);
    deadline.tv_sec += static_cast<time_t>(whole);
    deadline.tv_nsec += static_cast<long>((milliseconds - whole * 1000.0) * 1.0e6);
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(&native.semaphore, CLOCK_MONOTONIC, &deadline) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    native.count.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}
