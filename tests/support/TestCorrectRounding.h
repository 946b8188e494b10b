// The correctly rounded single-precision value of a function, from a long double reference: what
// a value that must be the same in every build is checked against.
#pragma once

#include <optional>

// The reference rounded to single precision, or nothing when it lies so near a rounding boundary
// that its own error (a few units of long double's 64-bit significand) could move it across.
inline std::optional<float> TestCorrectlyRounded(long double reference)
{
    // Far above the reference's error, far below the distance of the tables' values from any
    // rounding boundary (2^-39 of the value).
    constexpr long double kDoubt = 0x1p-50L;
    const float rounded = static_cast<float>(reference);
    if (static_cast<float>(reference * (1.0L + kDoubt)) != rounded ||
        static_cast<float>(reference * (1.0L - kDoubt)) != rounded)
        return std::nullopt;
    return rounded;
}
