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
    if (handle != nullptr)
        return false;
    auto* owned = new (std::nothrow) std::function<void()>(std::move(body));
    if (owned == nullptr)
        return false;
    DWORD id = 0;
    handle = ::CreateThread(nullptr, 0, &threadProc, owned, 0, &id);
    if (handle == nullptr)
    {
        delete owned;
        return false;
    }
    threadId = id;
    return true;
}

void MThread::join()
{
    if (handle == nullptr || ::GetCurrentThreadId() == threadId)
        return;
    ::WaitForSingleObject(handle, INFINITE);
    ::CloseHandle(handle);
    handle = nullptr;
    threadId = 0;
}
