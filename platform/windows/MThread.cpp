/*
 * Runs one body on a Win32 thread. The body moves to the heap, and the thread procedure takes
 * ownership of it and frees it when the body returns. The handle marks a running thread until join
 * waits on it and closes it.
 */
#include "MThread.h"

#include "WUDWindows.h"

#include <memory>
#include <new>

namespace
{
DWORD WINAPI threadProc(LPVOID argument)
{
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return 0;
}
} // namespace

MThread::~MThread()
{
    join();
}

bool MThread::start(std::function<void()> body)
{
    if (native.handle != nullptr)
        return false;
    auto* owned = new (std::nothrow) std::function<void()>(std::move(body));
    if (owned == nullptr)
        return false;
    DWORD id = 0;
    native.handle = ::CreateThread(nullptr, 0, &threadProc, owned, 0, &id);
    if (native.handle == nullptr)
    {
        // The thread never ran, so the body is freed here.
        delete owned;
        return false;
    }
    native.threadId = id;
    return true;
}

bool MThread::isRunning() const
{
    return native.handle != nullptr;
}

void MThread::join()
{
    // A join from the thread itself would wait forever, so it returns and leaves the handle open.
    if (native.handle == nullptr || ::GetCurrentThreadId() == native.threadId)
        return;
    ::WaitForSingleObject(native.handle, INFINITE);
    ::CloseHandle(native.handle);
    native.handle = nullptr;
    native.threadId = 0;
}
