/*
 * Runs one body at a time on a std::thread. The destructor joins, and join does nothing when
 * called from the thread itself.
 */
#include "MThread.h"

#include <system_error>

MThread::~MThread()
{
    join();
}

bool MThread::start(std::function<void()> body)
{
    // An unjoined thread, even one whose body has returned, refuses a second start.
    if (native.thread.joinable())
        return false;
    try
    {
        native.thread = std::thread(std::move(body));
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

bool MThread::isRunning() const
{
    return native.thread.joinable();
}

void MThread::join()
{
    if (native.thread.joinable() && native.thread.get_id() != std::this_thread::get_id())
        native.thread.join();
}
