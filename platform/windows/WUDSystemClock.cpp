#include "WUDClock.h"

#include "WUDWindows.h"

#include <timeapi.h>

#include <atomic>
#include <cstdint>

double WUDSystemMilliseconds()
{
    // timeGetTime counts milliseconds since boot in 32 bits and wraps after 49.7 days. Every
    // reading is taken as a step from the last one, so the clock runs on across the wrap and
    // never goes back when two threads read it at once.
    static std::atomic<std::uint64_t> last{::timeGetTime()};
    const std::uint32_t now = ::timeGetTime();
    std::uint64_t previous = last.load(std::memory_order_relaxed);
    for (;;)
    {
        const auto step = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(previous));
        if (step <= 0)
            return static_cast<double>(previous);
        const std::uint64_t next = previous + static_cast<std::uint64_t>(step);
        if (last.compare_exchange_weak(previous, next, std::memory_order_relaxed))
            return static_cast<double>(next);
    }
}
