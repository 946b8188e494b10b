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
#include <type_traits>
#include <vector>

namespace
{
// Outstanding wake-ups the semaphore counts at most.
constexpr int maxWakeUps = 999;
// How long the thread waits before trying the engine lock again while someone else holds it.
constexpr std::chrono::milliseconds lockRetry{1};

// Fills published, and the waiters for the next one (offline renders). The streaming thread takes
// the lock only while someone waits.
struct ChunkFills
{
    std::atomic<std::uint64_t> count{0};
    std::atomic<int> waiters{0};
    std::mutex lock;
    std::condition_variable filled;
};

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
    ChunkFills fills;
};

// The engine exists from its first client (a registration or a start) until the last one has
// left, so that a process that unloads the plug-in is left holding none of it. What finds, makes
// and frees it is never destroyed: an instrument with static storage may come or go during exit,
// after function-local statics would already be gone.
std::atomic<Engine*> current{nullptr};
// Calls that reach the engine without the lifetime lock (wake-ups from the audio thread, chunk
// fills): the engine is freed only once none is inside.
std::atomic<int> visitors{0};
static_assert(std::is_trivially_destructible_v<std::atomic<Engine*>> &&
                  std::is_trivially_destructible_v<std::atomic<int>>,
              "exit must never destroy what tracks the engine's lifetime");

// Taken by every call that may make or free the engine; never by the thread. Built in static
// storage on first use and never destroyed (a mutex is not trivially destructible everywhere).
std::mutex& lifetimeLock()
{
    alignas(std::mutex) static unsigned char storage[sizeof(std::mutex)];
    static std::mutex* const lock = new (storage) std::mutex;
    return *lock;
}

// The engine, if there is one, for a call that must never wait: wake-ups from the audio thread
// and chunk fills. Sequentially consistent with the freeing side: either this visit sees the
// engine gone, or the freeing side sees the visit and waits for it to end.
class EngineVisit
{
public:
    EngineVisit() : engine((visitors.fetch_add(1), current.load())) {}
    ~EngineVisit() { visitors.fetch_sub(1); }
    EngineVisit(const EngineVisit&) = delete;
    EngineVisit& operator=(const EngineVisit&) = delete;

    Engine* const engine;
};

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

// The engine for a client that arrives; null when none can be made. The lifetime lock is held.
Engine* engineForClient()
{
    Engine* e = current.load();
    if (e == nullptr)
    {
        e = new (std::nothrow) Engine;
        current.store(e);
    }
    return e;
}

// Frees the engine once it has neither clients nor starts; its thread has then been joined. The
// lifetime lock is held, so nobody changes either meanwhile.
void freeIfUnused(Engine* e)
{
    if (!e->clients.empty() || e->refCount > 0)
        return;
    current.store(nullptr);
    // Visits are short: a wake-up, a count, or an offline render's wait of a few milliseconds.
    while (visitors.load() != 0)
        std::this_thread::yield();
    delete e;
}

void threadProc(Engine& e)
{
    while (!e.quit.load(std::memory_order_acquire))
    {
        e.wakeUps.acquire();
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
    std::lock_guard<std::mutex> lifetime(lifetimeLock());
    Engine* e = engineForClient();
    // Without an engine or a thread, streaming voices play silence where their chunks would be;
    // nothing else depends on them.
    if (e == nullptr)
        return;
    EngineLock hold(*e);
    if (++e->refCount > 1)
        return;
    e->quit.store(false, std::memory_order_release);
    WUDBuildTables();
    e->thread.start([e] { threadProc(*e); });
}

void WUDStopEngine()
{
    std::lock_guard<std::mutex> lifetime(lifetimeLock());
    Engine* e = current.load();
    if (e == nullptr)
        return;
    {
        EngineLock hold(*e);
        if (e->refCount == 0 || --e->refCount > 0)
            return;
        e->quit.store(true, std::memory_order_release);
        // A wake-up dropped at the maximum still finds counts waiting, so the thread wakes either way.
        e->wakeUps.release();
        e->thread.join();
    }
    freeIfUnused(e);
}

bool WUDAddThreadClient(WUDThreadClient* client)
{
    if (client == nullptr)
        return false;
    std::lock_guard<std::mutex> lifetime(lifetimeLock());
    Engine* e = engineForClient();
    if (e == nullptr)
        return false;
    bool added = true;
    {
        EngineLock hold(*e);
        try
        {
            e->clients.push_back(client);
        }
        catch (const std::bad_alloc&)
        {
            added = false;
        }
    }
    // A first client that could not be added leaves no engine behind.
    freeIfUnused(e);
    return added;
}

void WUDRemoveThreadClient(WUDThreadClient* client)
{
    std::lock_guard<std::mutex> lifetime(lifetimeLock());
    Engine* e = current.load();
    if (e == nullptr)
        return;
    {
        EngineLock hold(*e);
        const auto found = std::find(e->clients.begin(), e->clients.end(), client);
        if (found != e->clients.end())
            e->clients.erase(found);
    }
    freeIfUnused(e);
}

void WUDWakeThread()
{
    EngineVisit visit;
    if (visit.engine != nullptr)
        visit.engine->wakeUps.release();
}

bool WUDIsStreamingThreadRunning()
{
    std::lock_guard<std::mutex> lifetime(lifetimeLock());
    Engine* e = current.load();
    if (e == nullptr)
        return false;
    EngineLock hold(*e);
    return e->thread.isRunning();
}

bool WUDHasEngine()
{
    std::lock_guard<std::mutex> lifetime(lifetimeLock());
    return current.load() != nullptr;
}

std::uint64_t WUDChunkFillCount()
{
    EngineVisit visit;
    return visit.engine != nullptr ? visit.engine->fills.count.load() : 0;
}

void WUDChunkFilled()
{
    EngineVisit visit;
    if (visit.engine == nullptr)
        return;
    ChunkFills& fills = visit.engine->fills;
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
    {
        EngineVisit visit;
        if (visit.engine != nullptr)
        {
            ChunkFills& fills = visit.engine->fills;
            fills.waiters.fetch_add(1);
            bool filled;
            {
                std::unique_lock<std::mutex> hold(fills.lock);
                filled = fills.filled.wait_for(hold, timeout, [&] { return fills.count.load() != seen; });
            }
            fills.waiters.fetch_sub(1);
            return filled;
        }
    }
    // No engine, no fills: the wait can only time out, and holds up no engine being freed.
    std::this_thread::sleep_for(timeout);
    return false;
}
