// A growable array of values, zeroed on every resize, aligned for vector loads. The convolver's
// stages are switched off by leaving their buffers empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

namespace fftconvolver
{

template <typename T> class Buffer
{
public:
    Buffer() = default;
    virtual ~Buffer() { clear(); }

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Throws std::bad_alloc when memory runs out; the buffer is then empty.
    void resize(size_t n)
    {
        if (n != size)
        {
            clear();
            if (n > 0)
            {
                data = static_cast<T*>(::operator new[](n * sizeof(T), std::align_val_t{alignment}));
                size = n;
            }
        }
        zero();
    }

    void clear()
    {
        if (data != nullptr)
            ::operator delete[](data, std::align_val_t{alignment});
        data = nullptr;
        size = 0;
    }

    void zero() { std::fill(data, data + size, T(0)); }

    // Copies as many values as both buffers hold (they are meant to be of the same size).
    void assign(const Buffer& other)
    {
        if (&other != this)
            std::copy(other.data, other.data + std::min(size, other.size), data);
    }

    friend void swap(Buffer& a, Buffer& b) noexcept
    {
        std::swap(a.data, b.data);
        std::swap(a.size, b.size);
    }

    T* get() { return data; }
    const T* get() const { return data; }
    size_t getSize() const { return size; }
    bool isEmpty() const { return size == 0; }
    T& operator[](size_t i) { return data[i]; }
    const T& operator[](size_t i) const { return data[i]; }

private:
    static constexpr size_t alignment = 32; // one AVX register

    T* data = nullptr;
    size_t size = 0;
};

} // namespace fftconvolver
