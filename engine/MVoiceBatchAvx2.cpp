// The AVX2 loop's fetch, interpolation and mix: eight frames at once, one frame per lane. Only
// these functions are built for AVX2 (the file itself is baseline x86-64), so nothing here can
// leak AVX2 code into the rest of the program; the voice calls them only on a processor that has
// it. The arithmetic is the scalar loop's, operation for operation and without fused
// multiply-adds, so the two loops give the same output.
#include "MVoiceBatch.h"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <limits>

#define QRV_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

namespace
{
using Float8 = float __attribute__((vector_size(32)));

constexpr int lanes = 8;

// Four frames of two channels from frame first on: ym1 and y0 (left, right each) in the low half,
// y1 and y2 in the high half. 16-bit samples stay unscaled (see interpolateEight).
QRV_AVX2_INLINE __m256 stereoFrames(const std::int16_t* shorts, std::int32_t first)
{
    const auto* p = reinterpret_cast<const __m128i*>(shorts + 2 * static_cast<std::ptrdiff_t>(first));
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(p)));
}
QRV_AVX2_INLINE __m256 stereoFrames(const float* floats, std::int32_t first)
{
    return _mm256_loadu_ps(floats + 2 * static_cast<std::ptrdiff_t>(first));
}

// Four frames of one channel from frame a on in the low half, from frame b on in the high half.
QRV_AVX2_INLINE __m256 monoFrames(const std::int16_t* shorts, std::int32_t a, std::int32_t b)
{
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shorts + a));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shorts + b));
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_unpacklo_epi64(low, high)));
}
QRV_AVX2_INLINE __m256 monoFrames(const float* floats, std::int32_t a, std::int32_t b)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(floats + a)), _mm_loadu_ps(floats + b),
                                1);
}

// In each half, the rows r0 to r3 become its columns.
QRV_AVX2_INLINE void transposeHalves(__m256& r0, __m256& r1, __m256& r2, __m256& r3)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t2, 0x44);
    r1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    r2 = _mm256_shuffle_ps(t1, t3, 0x44);
    r3 = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// The envelope levels and the gains of eight frames: a held batch's one value in every lane.
struct Weights
{
    __m256 level;
    __m256d leftLow, leftHigh, rightLow, rightHigh;
};

QRV_AVX2_INLINE Weights weightsAt(const MVoiceBatch& batch, int k)
{
    if (batch.held)
        return {_mm256_set1_ps(batch.level[0]), _mm256_set1_pd(batch.gainLeft[0]),
                _mm256_set1_pd(batch.gainLeft[0]), _mm256_set1_pd(batch.gainRight[0]),
                _mm256_set1_pd(batch.gainRight[0])};
    return {_mm256_loadu_ps(batch.level + k), _mm256_loadu_pd(batch.gainLeft + k),
            _mm256_loadu_pd(batch.gainLeft + k + 4), _mm256_loadu_pd(batch.gainRight + k),
            _mm256_loadu_pd(batch.gainRight + k + 4)};
}

// Adds eight frames of one channel, already under the envelope, times their gains into out.
QRV_AVX2_INLINE void mixEight(float* out, __m256 frames, __m256d gainsLow, __m256d gainsHigh)
{
    const __m256d low = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(frames)), gainsLow);
    const __m256d high = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(frames, 1)), gainsHigh);
    const __m256 product = _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
    _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), product));
}

// Interpolates eight frames of the window, whose frames i - 1 to i + 2 all lie inside the data,
// and mixes them into left and right. The 16-bit samples are interpolated as integers and scaled
// after: the scale is a power of two and every operation of the formulas is exact under it, so
// the result is the scalar loop's to the bit.
template <int Kind, typename Sample>
QRV_AVX2_INLINE void interpolateEight(const Sample* data, bool mono, const std::int32_t* index, __m256 f,
                                      const Weights& weights, float* left, float* right)
{
    __m256 ym1l, ym1r, y0l, y0r, y1l, y1r, y2l, y2r;
    if (mono)
    {
        // Frames k and k + 4 share a register; the transpose puts each tap in frame order.
        ym1l = monoFrames(data, index[0] - 1, index[4] - 1);
        y0l = monoFrames(data, index[1] - 1, index[5] - 1);
        y1l = monoFrames(data, index[2] - 1, index[6] - 1);
        y2l = monoFrames(data, index[3] - 1, index[7] - 1);
        transposeHalves(ym1l, y0l, y1l, y2l);
        ym1r = ym1l, y0r = y0l, y1r = y1l, y2r = y2l;
    }
    else
    {
        __m256 frames[lanes];
#pragma GCC unroll 8
        for (int k = 0; k < lanes; ++k)
            frames[k] = stereoFrames(data, index[k] - 1);
        // The low halves of frames k and k + 4 (taps -1 and 0), and their high halves (1 and 2).
        __m256 low[4], high[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            low[k] = _mm256_permute2f128_ps(frames[k], frames[k + 4], 0x20);
            high[k] = _mm256_permute2f128_ps(frames[k], frames[k + 4], 0x31);
        }
        transposeHalves(low[0], low[1], low[2], low[3]);
        transposeHalves(high[0], high[1], high[2], high[3]);
        ym1l = low[0], ym1r = low[1], y0l = low[2], y0r = low[3];
        y1l = high[0], y1r = high[1], y2l = high[2], y2r = high[3];
    }

    Float8 outLeft, outRight;
    WUDInterpolateInto<Kind>(outLeft, Float8(f), Float8(ym1l), Float8(y0l), Float8(y1l), Float8(y2l));
    if (mono)
        outRight = outLeft;
    else
        WUDInterpolateInto<Kind>(outRight, Float8(f), Float8(ym1r), Float8(y0r), Float8(y1r), Float8(y2r));
    // A whole position plays the raw frame.
    const __m256 whole = _mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_EQ_OQ);
    __m256 l = _mm256_blendv_ps(__m256(outLeft), y0l, whole);
    __m256 r = _mm256_blendv_ps(__m256(outRight), y0r, whole);
    if constexpr (sizeof(Sample) == sizeof(std::int16_t))
    {
        const __m256 scale = _mm256_set1_ps(MSampleWindow::shortScale);
        l = _mm256_mul_ps(l, scale);
        r = _mm256_mul_ps(r, scale);
    }
    mixEight(left, _mm256_mul_ps(l, weights.level), weights.leftLow, weights.leftHigh);
    mixEight(right, _mm256_mul_ps(r, weights.level), weights.rightLow, weights.rightHigh);
}

// Asks for the frames that the voice's next batch will read, about as many as this one reads,
// while this one is mixed: a voice's frames are read once, in order, and among many voices the
// processor's own prefetching loses track of them.
QRV_AVX2_INLINE void prefetchNextBatch(const MVoiceBatch& batch, const MSampleWindow& window)
{
    if (batch.count < 1)
        return;
    const auto last = static_cast<std::int64_t>(batch.position[batch.count - 1]) + batch.offset;
    const std::int64_t span = last - (static_cast<std::int64_t>(batch.position[0]) + batch.offset);
    if (last < 0 || span < 0 || static_cast<std::uint64_t>(last + span) >= window.frames)
        return;
    const std::size_t frameBytes = (window.mono ? 1 : 2) * (window.shorts != nullptr ? 2 : 4);
    const char* data = window.shorts != nullptr ? reinterpret_cast<const char*>(window.shorts)
                                                : reinterpret_cast<const char*>(window.floats);
    const char* end = data + static_cast<std::size_t>(last + span) * frameBytes;
    for (const char* line = data + static_cast<std::size_t>(last) * frameBytes; line <= end; line += 64)
        _mm_prefetch(line, _MM_HINT_T0);
}

// One frame as the scalar loop mixes it: for the frames at the edges of the data and the last
// frames of a batch.
template <int Kind>
QRV_AVX2_INLINE void mixOne(const MVoiceBatch& batch, const MSampleWindow& window, int k, float* left,
                            float* right)
{
    // Positions are never negative, so the conversion truncates as the integer part must.
    const float x = batch.position[k];
    const auto whole = static_cast<std::int64_t>(x);
    float frameLeft, frameRight;
    window.interpolateAt<Kind>(whole + batch.offset, x - static_cast<float>(whole), frameLeft, frameRight);
    const int w = batch.held ? 0 : k;
    WUDMixFrame(frameLeft, frameRight, batch.level[w], batch.gainLeft[w], batch.gainRight[w], left[k],
                right[k]);
}
} // namespace

template <int Kind>
void WUDMixBatchAvx2(const MVoiceBatch& batch, const MSampleWindow& window, float* left, float* right)
{
    left += batch.first;
    right += batch.first;
    // Frame i's neighbours lie inside the data when 1 <= i <= frames - 3 (and i fits 32 bits).
    const std::uint64_t lastInside = window.frames >= 3 ? window.frames - 3 : 0;
    const auto highest = static_cast<std::int32_t>(lastInside < std::numeric_limits<std::int32_t>::max()
                                                       ? lastInside
                                                       : std::numeric_limits<std::int32_t>::max());
    const __m256i highestIndex = _mm256_set1_epi32(highest);
    const __m256i offset = _mm256_set1_epi32(batch.offset);
    prefetchNextBatch(batch, window);
    int k = 0;
    for (; k + lanes <= batch.count; k += lanes)
    {
        // Positions are never negative: the conversion truncates as the integer part must, and
        // gives a negative frame for a position past 32 bits, which then fails the test below
        // (the voices batch no offset frames that far on).
        const __m256 x = _mm256_load_ps(batch.position + k);
        const __m256i whole = _mm256_cvttps_epi32(x);
        const __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(whole));
        const __m256i i = _mm256_add_epi32(whole, offset);
        const __m256i outside =
            _mm256_or_si256(_mm256_cmpgt_epi32(i, highestIndex), _mm256_cmpgt_epi32(_mm256_set1_epi32(1), i));
        if (!_mm256_testz_si256(outside, outside)) [[unlikely]]
        {
            for (int n = k; n < k + lanes; ++n)
                mixOne<Kind>(batch, window, n, left, right);
            continue;
        }
        alignas(32) std::int32_t index[lanes];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);
        const Weights weights = weightsAt(batch, k);
        if (window.shorts != nullptr)
            interpolateEight<Kind>(window.shorts, window.mono, index, f, weights, left + k, right + k);
        else
            interpolateEight<Kind>(window.floats, window.mono, index, f, weights, left + k, right + k);
    }
    for (; k < batch.count; ++k)
        mixOne<Kind>(batch, window, k, left, right);
}

template void WUDMixBatchAvx2<-1>(const MVoiceBatch&, const MSampleWindow&, float*, float*);
template void WUDMixBatchAvx2<WUDInterpolationLow>(const MVoiceBatch&, const MSampleWindow&, float*, float*);
template void WUDMixBatchAvx2<WUDInterpolationMid>(const MVoiceBatch&, const MSampleWindow&, float*, float*);
template void WUDMixBatchAvx2<WUDInterpolationHigh>(const MVoiceBatch&, const MSampleWindow&, float*, float*);
