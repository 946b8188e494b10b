// A split complex spectrum: real and imaginary parts in separate arrays, so that bin-wise
// products vectorise.
#pragma once

#include "Buffer.h"

namespace fftconvolver
{

struct SpectrumBuffer
{
    SpectrumBuffer() = default;
    explicit SpectrumBuffer(size_t n) { resize(n); }

    // Throws std::bad_alloc when memory runs out.
    void resize(size_t n)
    {
        size = 0;
        re.resize(n);
        im.resize(n);
        size = n;
    }

    void clear()
    {
        re.clear();
        im.clear();
        size = 0;
    }

    void zero()
    {
        re.zero();
        im.zero();
    }

    void assign(const SpectrumBuffer& other)
    {
        re.assign(other.re);
        im.assign(other.im);
    }

    size_t size = 0; // bins
    Buffer<float> re;
    Buffer<float> im;
};

} // namespace fftconvolver
