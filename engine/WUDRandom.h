// The engine's small random generator for zone choice (xorshift64*): no locks, no allocation and
// no shared state, so the audio thread draws from it freely. Each instrument seeds its own once.
#pragma once

#include <cstdint>

class WUDRandom
{
public:
    explicit WUDRandom(std::uint64_t seed = 1) { setSeed(seed); }

    // A zero state would stay zero for ever; it is replaced by a fixed odd constant.
    void setSeed(std::uint64_t seed) { state = seed != 0 ? seed : 0x9E3779B97F4A7C15ull; }

    // A non-negative 31-bit value, like the C library's rand() on most systems.
    std::int32_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        constexpr std::uint64_t multiplier = 0x2545F4914F6CDD1Dull;
        return static_cast<std::int32_t>((state * multiplier) >> 33);
    }

private:
    std::uint64_t state;
};
