#include "MMutex.h"

#include "WUDWindows.h"

#include <cstdlib>

MMutex::MMutex() : handle(::CreateMutexA(nullptr, FALSE, nullptr))
{
    // Without the object every lock would succeed at once and guard nothing; a process that
    // cannot get one more kernel handle cannot go on safely.
    if (handle == nullptr)
        std::abort();
}

MMutex::~MMutex()
{
    ::CloseHandle(handle);
}

void MMutex::lock()
{
    ::WaitForSingleObject(handle, INFINITE);
}

bool MMutex::tryLock()
{
    // An abandoned mutex (its owner ended without releasing it) is owned by the caller all the same.
    const DWORD result = ::WaitForSingleObject(handle, 0);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void MMutex::unlock()
{
    ::ReleaseMutex(handle);
}
