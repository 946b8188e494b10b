// A block of zero-filled memory taken straight from the system, for large buffers that live as
// long as a voice pool and that several threads read and write. Where the system can, it backs
// the block with large pages, so that putting it in place costs a few page faults instead of one
// per small page, and voices reading all over it miss the address-translation cache less often.
#pragma once

#include <cstddef>

class MPageBlock
{
public:
    MPageBlock() = default;
    ~MPageBlock() { release(); }
    MPageBlock(const MPageBlock&) = delete;
    MPageBlock& operator=(const MPageBlock&) = delete;

    // Replaces the block with one of at least the given bytes, zero-filled and with every page in
    // place, so that whoever first writes it does not wait on page faults. False, with the block
    // empty, when bytes is 0 or the system refuses.
    bool allocate(std::size_t bytes);
    void release();
    // The block's first byte, aligned for any type; null when empty.
    std::byte* data() const { return start; }
    std::size_t size() const { return length; }

private:
    // The system zero-fills each page on its first touch; one write per page does it here.
    void touchPages();

    std::byte* start = nullptr;
    std::size_t length = 0;
};
