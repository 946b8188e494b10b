#include "WUDClock.h"

#include "WUDTicks.h"
#include "WUDWindows.h"

#include <timeapi.h>

#include <atomic>

double WUDSystemMilliseconds()
{
    // Every reading is taken as a step from the last count, so the clock runs on across
    // timeGetTime's wrap and never goes back when two threads read it at once.
    static std::atomic<std::uint64_t> last{::timeGetTime()};
    const std::uint32_t now = ::timeGetTime();
    std::uint64_t previous = last.load(std::memory_order_relaxed);
    for (;;)
    {
        const std::uint64_t next = WUDExtendTicks(previous, now);
        if (next == previous || last.compare_exchange_weak(previous, next, std::memory_order_relaxed))
            return static_cast<double>(next);
    }
}
