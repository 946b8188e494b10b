#include "MThread.h"

#include <system_error>

MThread::~MThread()
{
    join();
}

bool MThread::start(std::function<void()> body)
{
    if (thread.joinable())
        return false;
    try
    {
        thread = std::thread(std::move(body));
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

void MThread::join()
{
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}
