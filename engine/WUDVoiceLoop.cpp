#include "WUDVoiceLoop.h"

#include <atomic>

namespace
{
std::atomic<WUDVoiceLoop>& currentLoop()
{
    static std::atomic<WUDVoiceLoop> loop{WUDHasVoiceLoop(WUDVoiceLoop::avx2) ? WUDVoiceLoop::avx2
                                                                              : WUDVoiceLoop::scalar};
    return loop;
}
} // namespace

bool WUDHasVoiceLoop(WUDVoiceLoop loop)
{
    if (loop == WUDVoiceLoop::avx2)
    {
        // The compiler's check includes the operating system's saving of the wide registers. The
        // initialisation makes the check good even before main.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }
    return true;
}

bool WUDSetVoiceLoop(WUDVoiceLoop loop)
{
    if (!WUDHasVoiceLoop(loop))
        return false;
    currentLoop().store(loop, std::memory_order_relaxed);
    return true;
}

WUDVoiceLoop WUDGetVoiceLoop()
{
    return currentLoop().load(std::memory_order_relaxed);
}
