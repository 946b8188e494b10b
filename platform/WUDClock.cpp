/*
 * Holds the process-wide clock source in one atomic pointer, so any thread can read the clock
 * while another replaces it.
 */
#include "WUDClock.h"

#include <atomic>

namespace
{
std::atomic<WUDClockSource> clockSource{&WUDSystemMilliseconds};
} // namespace

double WUDMilliseconds()
{
    return clockSource.load(std::memory_order_acquire)();
}

void WUDSetClockSource(WUDClockSource source)
{
    clockSource.store(source != nullptr ? source : &WUDSystemMilliseconds, std::memory_order_release);
}
