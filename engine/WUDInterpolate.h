// The voices' four-point interpolation formulas, for a float or for a vector of floats (one
// frame or one channel per lane), and the dispatch that gives each interpolation kind a render
// loop of its own. Every loop (scalar, SSE and AVX2) evaluates the same formulas in the same order,
// so that they agree to the bit.
#pragma once

#include "MInstrumentParams.h"

#include <type_traits>

// The per-sample steps are small and called from every interpolation kind's render; -O2 would
// leave them as calls. Always inlined, they also take on the instruction set of the loop that
// calls them (a helper that is never a function of its own is never compiled for the wrong one).
#define QRV_ALWAYS_INLINE [[gnu::always_inline]] inline

// Interpolation at fraction f between y0 and y1, with the neighbours ym1 and y2, of the kind of
// MInstrumentParams::interpolation: 0 linear, 1 cubic Hermite, 2 optimal 2x-oversampled
// four-point; any other kind (-1 here) gives 0. The vectors are passed by reference so that a
// loop built for AVX2 may use it with vectors wider than the baseline's.
template <int Kind, typename T>
QRV_ALWAYS_INLINE void WUDInterpolateInto(T& result, const T& f, const T& ym1, const T& y0, const T& y1,
                                          const T& y2)
{
    if constexpr (Kind == WUDInterpolationLow)
    {
        result = y0 + (y1 - y0) * f;
    }
    else if constexpr (Kind == WUDInterpolationMid)
    {
        result =
            (((0.5f * (3.0f * (y0 - y1) - ym1 + y2)) * f + (2.0f * y1 + ym1) - 0.5f * (5.0f * y0 + y2)) * f +
             0.5f * (y1 - ym1)) *
                f +
            y0;
    }
    else if constexpr (Kind == WUDInterpolationHigh)
    {
        // Optimal 2x-oversampled 4-point 3rd-order polynomial (Niemitalo), taken around the
        // middle of the interval.
        const T z = f - 0.5f;
        const T even1 = y0 + y1, odd1 = y1 - y0;
        const T even2 = ym1 + y2, odd2 = y2 - ym1;
        const T c0 = even1 * 0.45868972f + even2 * 0.04131402f;
        const T c1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
        const T c2 = even2 * 0.24614027f - even1 * 0.246185f;
        const T c3 = odd2 * 0.10174986f - odd1 * 0.36030924f;
        result = ((c3 * z + c2) * z + c1) * z + c0;
    }
    else
    {
        result = f * 0.0f;
    }
}

template <int Kind, typename T> QRV_ALWAYS_INLINE T WUDInterpolate(T f, T ym1, T y0, T y1, T y2)
{
    T result;
    WUDInterpolateInto<Kind>(result, f, ym1, y0, y1, y2);
    return result;
}

// Calls render with the interpolation kind as a compile-time constant (-1 for an unknown kind),
// so that each kind gets a render loop of its own.
template <typename Render> inline void WUDDispatchInterpolation(int kind, Render&& render)
{
    switch (kind)
    {
    case WUDInterpolationLow:
        render(std::integral_constant<int, WUDInterpolationLow>{});
        break;
    case WUDInterpolationMid:
        render(std::integral_constant<int, WUDInterpolationMid>{});
        break;
    case WUDInterpolationHigh:
        render(std::integral_constant<int, WUDInterpolationHigh>{});
        break;
    default:
        render(std::integral_constant<int, -1>{});
        break;
    }
}
