#include "WUDKeptFiles.h"

#include "WUDFiles.h"

#include <atomic>

namespace
{
std::atomic<int> kept{0};

int keptFileLimit()
{
    // Read each time: the processor raises the limit when it is created, after the engine may
    // already have counted files.
    const long limit = WUDRaiseOpenFileLimit(0);
    constexpr long most = 1 << 20;
    return limit > 0 ? static_cast<int>((limit < most ? limit : most) / 2) : 0;
}
} // namespace

bool WUDTakeKeptFile()
{
    const int limit = keptFileLimit();
    int now = kept.load(std::memory_order_relaxed);
    while (now < limit)
        if (kept.compare_exchange_weak(now, now + 1, std::memory_order_relaxed))
            return true;
    return false;
}

void WUDReturnKeptFile()
{
    kept.fetch_sub(1, std::memory_order_relaxed);
}

int WUDKeptFileCount()
{
    return kept.load(std::memory_order_relaxed);
}
