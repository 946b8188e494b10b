// The splitmix64 finaliser: spreads every input bit over the whole word, so that seeds made from
// nearby times and counts still differ everywhere.
#pragma once

#include <cstdint>

inline std::uint64_t WUDMixBits(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Added per call, so that two seeds taken in one clock tick differ (the golden ratio in 64 bits).
constexpr std::uint64_t WUDSeedStep = 0x9e3779b97f4a7c15ULL;
