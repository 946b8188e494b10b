#include "WUDClock.h"

#include <atomic>
#include <chrono>

namespace
{
double systemMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<WUDClockSource> clockSource{&systemMilliseconds};
} // namespace

double WUDMilliseconds()
{
    return clockSource.load(std::memory_order_acquire)();
}

void WUDSetClockSource(WUDClockSource source)
{
    clockSource.store(source != nullptr ? source : &systemMilliseconds, std::memory_order_release);
}
