// Single-precision powers, exponentials, logarithms and sines that give the same bits in the Linux
// and the Windows build. glibc's powf, expf, logf and sinf are off by one unit in the last place
// for some arguments (sinf for about one in a thousand), mingw-w64's are not, so a render that
// called them could differ between the two builds. These compute in double precision and round
// once: the double result lies within a unit of its last place (2^-52 of the value) in both C
// libraries, so the two roundings to single precision differ only where the exact value lies that
// close to a rounding boundary of single precision, about once in 2^29 arguments. Anything that
// decides a rendered value calls these, never the single-precision functions.
#pragma once

#include <cmath>

inline float WUDPow(float base, float exponent)
{
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

inline float WUDExp(float x)
{
    return static_cast<float>(std::exp(static_cast<double>(x)));
}

inline float WUDLog(float x)
{
    return static_cast<float>(std::log(static_cast<double>(x)));
}

inline float WUDSin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
