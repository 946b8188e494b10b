#include "MSemaphore.h"

#include "WUDWindows.h"

#include <cmath>

namespace
{
HANDLE createSemaphore(int maximumCount, int initialCount)
{
    const LONG maximum = maximumCount < 1 ? 1 : maximumCount;
    LONG initial = initialCount < 0 ? 0 : initialCount;
    if (initial > maximum)
        initial = maximum;
    return ::CreateSemaphoreA(nullptr, initial, maximum, nullptr);
}
} // namespace

MSemaphore::MSemaphore(int maximumCount, int initialCount)
    : native{createSemaphore(maximumCount, initialCount)}
{
}

MSemaphore::~MSemaphore()
{
    if (native.handle != nullptr)
        ::CloseHandle(native.handle);
}

bool MSemaphore::release()
{
    // The object refuses a release that would pass its maximum: exactly the dropped wake-up.
    return native.handle != nullptr && ::ReleaseSemaphore(native.handle, 1, nullptr) != 0;
}

void MSemaphore::acquire()
{
    if (native.handle != nullptr)
        ::WaitForSingleObject(native.handle, INFINITE);
}

bool MSemaphore::tryAcquire()
{
    return native.handle != nullptr && ::WaitForSingleObject(native.handle, 0) == WAIT_OBJECT_0;
}

bool MSemaphore::acquireFor(double milliseconds)
{
    if (!(milliseconds > 0.0))
        return tryAcquire();
    // Rounded up, so that a wait never ends before the time asked for; INFINITE itself is never
    // passed for a finite time.
    constexpr double longestWait = static_cast<double>(INFINITE - 1);
    const DWORD wait = static_cast<DWORD>(std::ceil(milliseconds < longestWait ? milliseconds : longestWait));
    return native.handle != nullptr && ::WaitForSingleObject(native.handle, wait) == WAIT_OBJECT_0;
}
