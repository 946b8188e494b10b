#include "MPageBlock.h"

#include "WUDWindows.h"

bool MPageBlock::allocate(std::size_t bytes)
{
    release();
    if (bytes == 0)
        return false;
    // Large pages need a privilege that ordinary users lack, so the block is committed on small
    // ones, which the system zero-fills on their first touch.
    void* memory = ::VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (memory == nullptr)
        return false;
    start = static_cast<std::byte*>(memory);
    length = bytes;
    touchPages();
    return true;
}

void MPageBlock::release()
{
    if (start != nullptr)
        ::VirtualFree(start, 0, MEM_RELEASE);
    start = nullptr;
    length = 0;
}
