/*
 * Gives milliseconds on the steady clock, for measuring spans; its zero point is unspecified.
 */
#include "WUDClock.h"

#include <chrono>

double WUDSystemMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
