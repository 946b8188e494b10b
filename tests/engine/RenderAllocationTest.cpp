// Proves that a block render allocates nothing: this test binary counts every allocation made
// through operator new on a thread that asks for it.
#include "EngineFixture.h"

#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime defines the global allocation functions itself, so the count runs in
// the other builds only.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QRV_NO_ALLOCATION_COUNT 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QRV_NO_ALLOCATION_COUNT 1
#endif

#ifndef QRV_NO_ALLOCATION_COUNT
namespace
{
// Set only around each renderBlock call. Being thread_local, it leaves out allocations on any
// other thread and anything done while events are queued.
thread_local bool countAllocations = false;
// Never reset, so a single allocation in any of the twenty blocks fails the final check.
thread_local long allocationCount = 0;

// Serves both throwing forms. A zero-byte request becomes one byte so that malloc returns a usable
// pointer. A failed malloc throws bad_alloc, as the throwing forms must.
void* allocate(std::size_t size)
{
    if (countAllocations)
        ++allocationCount;
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// Counts like the throwing forms, but returns null from a failed malloc instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (countAllocations)
        ++allocationCount;
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}
// Every replaced new takes its memory from malloc, so each delete form, sized and nothrow
// included, hands it to std::free and ignores any extra argument.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

#else
namespace
{
// Lets the test body compile under the thread sanitizer; the test is skipped before they are used.
thread_local bool countAllocations = false;
thread_local long allocationCount = 0;
} // namespace
#endif

using RenderAllocationTest = EngineTest;

TEST_F(RenderAllocationTest, RenderBlockAllocatesNothingWhateverTheEvents)
{
#ifdef QRV_NO_ALLOCATION_COUNT
    GTEST_SKIP() << "allocation functions belong to the thread sanitizer here";
#endif
    // Each block brings thirteen note-ons for eight voices.
    instrument.params.polyphony = 8;
    instrument.buildVoices();
    instrument.params.lfoDepth = 0.5f;
    // Key 20 fires this group, which picks between its two zones round-robin. Both zones are in
    // exclusive group 2, so every block also starts a zone that shares an exclusive group with the
    // one before.
    MGroup* switched = instrument.addGroup("switch");
    switched->params.trigger = WUDGroupTriggerNote;
    switched->params.triggerKey = 20;
    switched->params.zoneSelection = WUDZoneSelectionRandomRobin;
    addConstantZone(0.25f, 100000, nullptr, [](MZoneParams& p) { p.release = 50.0f; });
    addConstantZone(0.25f, 100000, switched, [](MZoneParams& p) { p.exclusiveGroup = 2; });
    addConstantZone(0.25f, 100000, switched, [](MZoneParams& p) { p.exclusiveGroup = 2; });
    // Counting is still off, so whatever the engine allocates on its first block is left out.
    render(16); // the first block, before counting, like a host's warm-up
    // 32 channels of 64 frames, allocated before counting. channels holds the raw pointers that
    // renderBlock writes into.
    std::vector<std::vector<float>> buffers(32, std::vector<float>(64));
    std::vector<float*> channels;
    for (auto& buffer : buffers)
        channels.push_back(buffer.data());

    // Each block queues the same mix: note-ons at offsets 0..11, the switch key, cc7 falling by
    // one per block, cc74 and cc73, cc64 alternating on and off, cc1 (cc121 at block 5), a pitch
    // bend and six note-offs.
    for (int block = 0; block < 20; ++block)
    {
        for (int key = 40; key < 52; ++key)
            noteOn(key, 100, key - 40);
        noteOn(20, 100, 3);
        controller(7, 100 - block);
        controller(74, 64);
        controller(73, 70);
        controller(64, block % 2 ? 127 : 0);
        controller(block == 5 ? 121 : 1, 64);
        // Status 0xE0 is a pitch bend. Data 0 and 80 bend above the centre of 64, at offset 9.
        instrument.addMidiEvent(0xE0, 0, 0, 80, 9);
        for (int key = 40; key < 46; ++key)
            noteOff(key, 20);
        // Counting spans only renderBlock, so the event calls above may allocate.
        countAllocations = true;
        instrument.renderBlock(channels.data(), 32, 64);
        countAllocations = false;
    }
    EXPECT_EQ(allocationCount, 0);
    // Shows the blocks really played, so the zero count does not come from silence.
    EXPECT_GT(instrument.getNumActiveVoices(), 0);
}
