// Sample data as a voice reads it: frames interleaved by channel (one or two), 16-bit or float,
// and the frame interpolated at a fractional position, with the edges of the data as the voice
// hears them (silence before the first frame, the last frame repeated after the last). This is
// the reference that every render loop's frame fetch agrees with.
#pragma once

#include "WUDInterpolate.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct MSampleWindow
{
    static constexpr float shortScale = 1.0f / 32768.0f;

    const std::int16_t* shorts = nullptr; // the frames as 16-bit integers, or
    const float* floats = nullptr;        // as floats; both null without data
    std::uint64_t frames = 0;
    bool mono = false;

    // One frame, the index limited to the data (a negative index gives the last frame); a mono
    // sample gives its value on both sides. Silence without data.
    void getFrame(std::int64_t index, float& left, float& right) const;
    // The frame at position x (never negative), interpolated by the kind; a whole position gives
    // the raw frame.
    template <int Kind> void interpolate(float x, float& left, float& right) const;
    // The same at fraction f (0 to 1) past frame i.
    template <int Kind> void interpolateAt(std::int64_t i, float f, float& left, float& right) const;
};

inline void MSampleWindow::getFrame(std::int64_t index, float& left, float& right) const
{
    if (frames == 0)
    {
        left = right = 0.0f;
        return;
    }
    // Unsigned, so that a negative index also lands on the last frame.
    std::uint64_t i = static_cast<std::uint64_t>(index);
    if (i > frames - 1)
        i = frames - 1;
    if (shorts != nullptr)
    {
        left = static_cast<float>(shorts[mono ? i : 2 * i]) * shortScale;
        right = mono ? left : static_cast<float>(shorts[2 * i + 1]) * shortScale;
    }
    else
    {
        left = floats[mono ? i : 2 * i];
        right = mono ? left : floats[2 * i + 1];
    }
}

namespace WUDSampleWindowDetail
{
// Four floats in one register (the compiler's vector extension, which SSE2 carries).
using Float4 = float __attribute__((vector_size(16)));

// Four neighbouring frames (left and right) around a position, converted to float.
struct Neighbours
{
    float ym1l, ym1r, y0l, y0r, y1l, y1r, y2l, y2r;
};

template <typename Sample> QRV_ALWAYS_INLINE float toFloat(Sample x)
{
    if constexpr (std::is_same_v<Sample, float>)
        return x;
    else
        return static_cast<float>(x) * MSampleWindow::shortScale;
}

// The four frames from frame first on, all inside the data.
template <typename Sample>
QRV_ALWAYS_INLINE Neighbours readNeighbours(const Sample* data, std::size_t first, bool mono)
{
    Neighbours n;
    if (mono)
    {
        const Sample* p = data + first;
        n.ym1l = n.ym1r = toFloat(p[0]);
        n.y0l = n.y0r = toFloat(p[1]);
        n.y1l = n.y1r = toFloat(p[2]);
        n.y2l = n.y2r = toFloat(p[3]);
    }
    else
    {
        const Sample* p = data + 2 * first;
        n.ym1l = toFloat(p[0]), n.ym1r = toFloat(p[1]);
        n.y0l = toFloat(p[2]), n.y0r = toFloat(p[3]);
        n.y1l = toFloat(p[4]), n.y1r = toFloat(p[5]);
        n.y2l = toFloat(p[6]), n.y2r = toFloat(p[7]);
    }
    return n;
}
} // namespace WUDSampleWindowDetail

template <int Kind>
QRV_ALWAYS_INLINE void MSampleWindow::interpolate(float x, float& left, float& right) const
{
    // Positions are never negative, so the conversion truncates as the integer part must.
    const auto i = static_cast<std::int64_t>(x);
    interpolateAt<Kind>(i, x - static_cast<float>(i), left, right);
}

template <int Kind>
QRV_ALWAYS_INLINE void MSampleWindow::interpolateAt(std::int64_t i, float f, float& left, float& right) const
{
    using namespace WUDSampleWindowDetail;
    if (f == 0.0f)
    {
        getFrame(i, left, right);
        return;
    }
    Neighbours n;
    if (i >= 1 && static_cast<std::uint64_t>(i) + 2 < frames) [[likely]]
    {
        const auto first = static_cast<std::size_t>(i - 1);
#if defined(__SSE2__)
        if (!mono)
        {
            // Stereo: left and right side by side in the lanes of one vector, one formula for both.
            __m128 a, b;
            if (shorts != nullptr)
            {
                const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shorts + 2 * first));
                const __m128 scale = _mm_set1_ps(shortScale);
                a = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16)),
                               scale);
                b = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(packed, packed), 16)),
                               scale);
            }
            else
            {
                a = _mm_loadu_ps(floats + 2 * first);
                b = _mm_loadu_ps(floats + 2 * first + 4);
            }
            // a holds frames i - 1 and i, b frames i + 1 and i + 2 (left, right each).
            const Float4 result =
                WUDInterpolate<Kind, Float4>(Float4{f, f, f, f}, Float4(a), Float4(_mm_movehl_ps(a, a)),
                                             Float4(b), Float4(_mm_movehl_ps(b, b)));
            left = result[0];
            right = result[1];
            return;
        }
#endif
        if (shorts != nullptr)
            n = readNeighbours(shorts, first, mono);
        else
            n = readNeighbours(floats, first, mono);
    }
    else
    {
        // At the edges of the data: the frame before the first is silence, frames past the last
        // repeat it.
        n.ym1l = n.ym1r = 0.0f;
        if (i >= 1)
            getFrame(i - 1, n.ym1l, n.ym1r);
        getFrame(i, n.y0l, n.y0r);
        getFrame(i + 1, n.y1l, n.y1r);
        getFrame(i + 2, n.y2l, n.y2r);
    }
    left = WUDInterpolate<Kind>(f, n.ym1l, n.y0l, n.y1l, n.y2l);
    right = mono ? left : WUDInterpolate<Kind>(f, n.ym1r, n.y0r, n.y1r, n.y2r);
}
