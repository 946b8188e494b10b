#include "WUDStreamingThread.h"

#include "MMutex.h"
#include "MSemaphore.h"
#include "MThread.h"
#include "WUDTables.h"
#include "WUDThreadClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Outstanding wake-ups the semaphore counts at most.
constexpr int maxWakeUps = 999;
// How long the thread waits before trying the engine lock again while someone else holds it.
constexpr std::chrono::milliseconds lockRetry{1};

struct Engine
{
    MMutex lock; // guards every member below but quit, which the thread also reads unlocked
    std::vector<WUDThreadClient*> clients;
    int refCount = 0;
    MThread thread;
    std::atomic<bool> quit{false};
    MSemaphore wakeUps{maxWakeUps};
    // Callers waiting for the lock. The thread takes it again right after each pass, so under a
    // stream of wake-ups it lets them in first.
    std::atomic<int> waiting{0};
};

// Fills published, and the waiters for the next one (offline renders). The streaming thread takes
// the lock only while someone waits.
struct ChunkFills
{
    std::atomic<std::uint64_t> count{0};
    std::atomic<int> waiters{0};
    std::mutex lock;
    std::condition_variable filled;
};

ChunkFills& chunkFills()
{
    static ChunkFills* const instance = new ChunkFills;
    return *instance;
}

// Never destroyed: an instrument with static storage may stop the engine during exit, after
// function-local statics would already be gone.
Engine& engine()
{
    static Engine* const instance = new Engine;
    return *instance;
}

// The lock as taken by everyone but the streaming thread.
class EngineLock
{
public:
    explicit EngineLock(Engine& engine) : e(engine)
    {
        e.waiting.fetch_add(1, std::memory_order_acq_rel);
        e.lock.lock();
        e.waiting.fetch_sub(1, std::memory_order_acq_rel);
    }
    ~EngineLock() { e.lock.unlock(); }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    Engine& e;
};

void threadProc()
{
    Engine& e = engine();
    while (!e.quit.load(std::memory_order_acquire))
    {
        WUDWaitForWork();
        // The last stop holds the lock while it joins this thread, so the lock is only tried here and
        // the quit flag is looked at between tries.
        while (e.waiting.load(std::memory_order_acquire) > 0 || !e.lock.tryLock())
        {
            if (e.quit.load(std::memory_order_acquire))
                return;
            std::this_thread::sleep_for(lockRetry);
        }
        if (!e.quit.load(std::memory_order_acquire))
        {
            // The size is read at every step: a service may not change the list, but reading it
            // afresh costs nothing and keeps the walk inside it whatever happens.
            for (std::size_t i = 0; i < e.clients.size(); ++i)
                e.clients[i]->service();
        }
        e.lock.unlock();
    }
}
} // namespace

void WUDStartEngine()
{
    Engine& e = engine();
    EngineLock hold(e);
    if (++e.refCount > 1)
        return;
    e.quit.store(false, std::memory_order_release);
    WUDBuildTables();
    // Without a thread, streaming voices play silence where their chunks would be; nothing else
    // depends on it.
    e.thread.start(threadProc);
}

void WUDStopEngine()
{
    Engine& e = engine();
    EngineLock hold(e);
    if (e.refCount == 0 || --e.refCount > 0)
        return;
    e.quit.store(true, std::memory_order_release);
    // A wake-up dropped at the maximum still finds counts waiting, so the thread wakes either way.
    WUDWakeThread();
    e.thread.join();
}

bool WUDAddThreadClient(WUDThreadClient* client)
{
    if (client == nullptr)
        return false;
    Engine& e = engine();
    EngineLock hold(e);
    try
    {
        e.clients.push_back(client);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void WUDRemoveThreadClient(WUDThreadClient* client)
{
    Engine& e = engine();
    EngineLock hold(e);
    const auto found = std::find(e.clients.begin(), e.clients.end(), client);
    if (found != e.clients.end())
        e.clients.erase(found);
}

void WUDWakeThread()
{
    engine().wakeUps.release();
}

void WUDWaitForWork()
{
    engine().wakeUps.acquire();
}

bool WUDIsStreamingThreadRunning()
{
    Engine& e = engine();
    EngineLock hold(e);
    return e.thread.isRunning();
}

std::uint64_t WUDChunkFillCount()
{
    return chunkFills().count.load();
}

void WUDChunkFilled()
{
    ChunkFills& fills = chunkFills();
    // Both sequentially consistent with the waiter's side: either this thread sees the waiter, or
    // the waiter sees the new count before it sleeps.
    fills.count.fetch_add(1);
    if (fills.waiters.load() == 0)
        return;
    {
        std::lock_guard<std::mutex> hold(fills.lock);
    }
    fills.filled.notify_all();
}

bool WUDWaitForChunkFill(std::uint64_t seen, std::chrono::microseconds timeout)
{
    ChunkFills& fills = chunkFills();
    fills.waiters.fetch_add(1);
    bool filled;
    {
        std::unique_lock<std::mutex> hold(fills.lock);
        filled = fills.filled.wait_for(hold, timeout, [&] { return fills.count.load() != seen; });
    }
    fills.waiters.fetch_sub(1);
    return filled;
}
