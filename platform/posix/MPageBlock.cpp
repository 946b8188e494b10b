#include "MPageBlock.h"

#include <cstdint>
#include <sys/mman.h>

namespace
{
// The transparent huge page of x86-64; mappings aligned to it can be backed by such pages.
constexpr std::size_t largePage = std::size_t{2} << 20;
} // namespace

bool MPageBlock::allocate(std::size_t bytes)
{
    release();
    if (bytes == 0 || bytes > SIZE_MAX - 2 * largePage)
        return false;
    const std::size_t rounded = (bytes + largePage - 1) / largePage * largePage;
    // One large page more than needed, so that the block can start on a large-page boundary;
    // the ends outside it go back to the system at once.
    const std::size_t mapped = rounded + largePage;
    void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    const auto first = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (first + largePage - 1) & ~std::uintptr_t{largePage - 1};
    if (aligned > first)
        ::munmap(mapping, aligned - first);
    const std::uintptr_t end = aligned + rounded;
    if (first + mapped > end)
        ::munmap(reinterpret_cast<void*>(end), first + mapped - end);
    // Only advice: where the system has no huge pages the block works the same on small ones.
    ::madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
    start = reinterpret_cast<std::byte*>(aligned);
    length = rounded;
    touchPages();
    return true;
}

void MPageBlock::release()
{
    if (start != nullptr)
        ::munmap(start, length);
    start = nullptr;
    length = 0;
}
