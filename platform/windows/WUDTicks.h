// The step that turns timeGetTime's 32-bit millisecond count, which wraps after 49.7 days, into a
// 64-bit count that never goes back: apart so that the wrap can be tested without waiting for it.
#pragma once

#include <cstdint>

// The 64-bit count after `previous` for the 32-bit reading `now`: the reading is taken as a step
// forward of at most 2^31 ms; a reading behind `previous` (another thread's later one got in
// first) leaves the count where it is.
inline std::uint64_t WUDExtendTicks(std::uint64_t previous, std::uint32_t now)
{
    const auto step = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(previous));
    return step <= 0 ? previous : previous + static_cast<std::uint64_t>(step);
}
