// Hands the latest of a series of settings snapshots from any number of threads to one consumer
// thread, without locks: a writer never waits for the consumer, the consumer never waits at all,
// and the consumer always gets a whole snapshot. Snapshots are numbered in the order they were
// published; an older one never replaces a newer one.
//
// Each slot holds one snapshot and a word that packs the snapshot's number with the slot's state,
// so that claiming a slot and checking that it still holds the number seen is one compare-exchange
// (no ABA). With at most slotCount - 1 writers at a time a writer always finds a slot or learns that
// a newer snapshot exists, so it never spins; more writers than that yield until a slot frees.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>

template <typename T, int slotCount = 4> class MSettingsMailbox
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // Any thread.
    void publish(const T& value)
    {
        const uint64_t number = nextNumber.fetch_add(1, std::memory_order_relaxed) + 1;
        for (;;)
        {
            Slot* chosen = nullptr;
            uint64_t seen = 0;
            for (Slot& slot : slots)
            {
                const uint64_t word = slot.word.load(std::memory_order_acquire);
                if (numberOf(word) > number)
                    return; // a newer snapshot is being written, waits or was taken
                const uint64_t state = word & stateMask;
                if (chosen == nullptr && (state == stateFree || state == stateReady))
                {
                    chosen = &slot;
                    seen = word;
                }
            }
            if (chosen != nullptr && chosen->word.compare_exchange_strong(seen, pack(number, stateWriting),
                                                                          std::memory_order_acquire))
            {
                chosen->value = value;
                chosen->word.store(pack(number, stateReady), std::memory_order_release);
                uint64_t newest = newestReady.load(std::memory_order_relaxed);
                while (newest < number &&
                       !newestReady.compare_exchange_weak(newest, number, std::memory_order_release))
                {
                }
                return;
            }
            if (chosen == nullptr)
                std::this_thread::yield();
        }
    }

    // The consumer thread only: copies the newest snapshot not taken yet into out. False when
    // there is none (or when the newest is still being written: it is there at a later call).
    bool take(T& out)
    {
        if (newestReady.load(std::memory_order_acquire) <= taken)
            return false;
        for (int attempt = 0; attempt < slotCount; ++attempt)
        {
            Slot* best = nullptr;
            uint64_t bestWord = 0;
            for (Slot& slot : slots)
            {
                const uint64_t word = slot.word.load(std::memory_order_acquire);
                if ((word & stateMask) == stateReady && numberOf(word) > taken &&
                    (best == nullptr || numberOf(word) > numberOf(bestWord)))
                {
                    best = &slot;
                    bestWord = word;
                }
            }
            if (best == nullptr)
                return false;
            const uint64_t number = numberOf(bestWord);
            if (best->word.compare_exchange_strong(bestWord, pack(number, stateReading),
                                                   std::memory_order_acquire))
            {
                out = best->value;
                best->word.store(pack(number, stateFree), std::memory_order_release);
                taken = number;
                return true;
            }
        }
        return false;
    }

    // The consumer thread only: true when a snapshot newer than the last one taken was published.
    bool hasNews() const { return newestReady.load(std::memory_order_relaxed) > taken; }

private:
    static constexpr uint64_t stateFree = 0, stateWriting = 1, stateReady = 2, stateReading = 3;
    static constexpr uint64_t stateMask = 3;
    static uint64_t pack(uint64_t number, uint64_t state) { return number << 2 | state; }
    static uint64_t numberOf(uint64_t word) { return word >> 2; }

    struct Slot
    {
        std::atomic<uint64_t> word{0};
        T value{};
    };

    Slot slots[slotCount];
    std::atomic<uint64_t> nextNumber{0};
    std::atomic<uint64_t> newestReady{0};
    uint64_t taken = 0; // consumer only
};
