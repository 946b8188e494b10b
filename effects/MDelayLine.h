// The chorus's line: a ring of values read at a fractional delay with linear interpolation. Its
// memory is allocated once for the largest size it may take, so a change of rate allocates
// nothing.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

class MDelayLine
{
public:
    // Allocates capacity values (at least 1); false when the memory is not there.
    bool allocate(int capacity)
    {
        capacity = std::max(capacity, 1);
        buffer.reset(new (std::nothrow) float[capacity]);
        allocated = buffer ? capacity : 0;
        resize(allocated);
        return buffer != nullptr;
    }

    // Uses n values (1 to the capacity), all zero.
    void resize(int n)
    {
        size = std::clamp(n, 1, std::max(allocated, 1));
        clear();
    }

    void clear()
    {
        if (buffer)
            std::fill_n(buffer.get(), size, 0.0f);
    }

    void write(float x)
    {
        writePos %= size;
        buffer[writePos] = x;
        writePos = (writePos + 1) % size;
    }

    // The value written delay calls ago (1 = the latest), interpolated between neighbours.
    float read(float delay) const
    {
        const float fsize = static_cast<float>(size);
        float pos = static_cast<float>(writePos) - delay;
        if (pos >= fsize || pos < 0.0f)
        {
            pos -= fsize * std::floor(pos / fsize);
            if (!(pos < fsize)) // rounding at the top end, or not a number
                pos = 0.0f;
        }
        const int i = std::min(static_cast<int>(pos), size - 1);
        const float f = pos - static_cast<float>(i);
        if (f > -1.1920929e-7f && f < 1.1920929e-7f)
            return buffer[i];
        const float next = i == size - 1 ? buffer[0] : buffer[i + 1];
        return (next - buffer[i]) * f + buffer[i];
    }

    bool isAllocated() const { return buffer != nullptr; }
    int getSize() const { return size; }

private:
    int writePos = 0;
    int size = 1;
    int allocated = 0;
    std::unique_ptr<float[]> buffer;
};
