#include "MPageBlock.h"

void MPageBlock::touchPages()
{
    // The smallest page of the systems served; a large page takes one fault for all of its own.
    constexpr std::size_t smallPage = 4096;
    for (std::size_t offset = 0; offset < length; offset += smallPage)
        reinterpret_cast<volatile std::byte*>(start)[offset] = std::byte{0};
}
