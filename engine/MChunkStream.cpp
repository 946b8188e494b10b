#include "MChunkStream.h"

#include "MInstrument.h"
#include "MZone.h"
#include "WUDStreamingThread.h"

#include <chrono>
#include <cmath>

namespace
{
// Samples per frame of a chunk buffer, whatever the zone's channel count.
constexpr std::size_t bufferChannels = 2;
} // namespace

std::size_t MChunkStream::bufferBytes(std::int32_t frames, bool shortSamples)
{
    if (frames < 1)
        return 0;
    constexpr std::size_t cacheLine = 64;
    const std::size_t sampleBytes = shortSamples ? sizeof(std::int16_t) : sizeof(float);
    const std::size_t one = static_cast<std::size_t>(frames) * bufferChannels * sampleBytes;
    return 2 * ((one + cacheLine - 1) / cacheLine * cacheLine);
}

bool MChunkStream::useBuffers(void* memory, std::int32_t frames, bool shortSamples)
{
    zone = nullptr;
    for (int b = 0; b < 2; ++b)
    {
        shortBuffers[b] = nullptr;
        floatBuffers[b] = nullptr;
        wanted[b].store(noRequest, std::memory_order_relaxed);
        filled[b].store(noRequest, std::memory_order_relaxed);
        asked[b] = noRequest;
    }
    chunkFrames = 0;
    sixteenBit = shortSamples;
    if (memory == nullptr || frames < 1)
        return false;
    auto* bytes = static_cast<std::byte*>(memory);
    const std::size_t second = bufferBytes(frames, shortSamples) / 2;
    for (int b = 0; b < 2; ++b)
    {
        if (sixteenBit)
            shortBuffers[b] = reinterpret_cast<std::int16_t*>(bytes + b * second);
        else
            floatBuffers[b] = reinterpret_cast<float*>(bytes + b * second);
    }
    chunkFrames = frames;
    return true;
}

bool MChunkStream::begin(MZone* noteZone)
{
    if (noteZone == nullptr)
        return begin(noteZone, false, 0.0, 0.0);
    return begin(noteZone, noteZone->playsLoop(), static_cast<double>(noteZone->params.loopStart),
                 static_cast<double>(noteZone->params.loopEnd));
}

bool MChunkStream::begin(MZone* noteZone, bool loops, double firstLoopFrame, double loopEndFrame)
{
    end();
    if (chunkFrames < 1 || noteZone == nullptr || !noteZone->isStreaming() ||
        noteZone->getChunkFrames() != chunkFrames)
        return false;
    // A loop of less than a frame cannot be unrolled; the zone's own loop is never one.
    if (loops && !(loopEndFrame - firstLoopFrame >= 1.0))
        return false;
    zone = noteZone;
    mono = noteZone->isMono();
    chunk = 0;
    frame = 0;
    current = nullptr;
    noteZone->getFrameBeforeStart(lastLeft, lastRight);
    underrunChunk = -1;
    position = static_cast<double>(noteZone->params.start);
    looping = loops;
    loopStart = firstLoopFrame;
    loopEnd = loopEndFrame;
    loopLength = loops ? static_cast<std::int64_t>(loopEndFrame - firstLoopFrame) : 0;

    // Generation first, then what the requests refer to, then the requests (see serve).
    ++noteGeneration;
    generation.store(noteGeneration, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    requestZone.store(noteZone, std::memory_order_relaxed);
    requestStart.store(noteZone->params.start, std::memory_order_relaxed);
    bool any = false;
    ask(1, any);
    ask(2, any);
    WUDWakeThread();
    return true;
}

void MChunkStream::end()
{
    zone = nullptr;
    current = nullptr;
    for (int b = 0; b < 2; ++b)
    {
        asked[b] = noRequest;
        wanted[b].store(noRequest, std::memory_order_release);
    }
}

bool MChunkStream::hasPendingReads() const
{
    for (int b = 0; b < 2; ++b)
        if (asked[b] != noRequest && filled[b].load(std::memory_order_acquire) != asked[b])
            return true;
    return false;
}

void MChunkStream::ask(std::int64_t chunkIndex, bool& any)
{
    const int b = static_cast<int>((chunkIndex - 1) & 1);
    const std::uint64_t t = tag(noteGeneration, chunkIndex);
    if (asked[b] == t)
        return;
    asked[b] = t;
    wanted[b].store(t, std::memory_order_release);
    any = true;
}

const void* MChunkStream::chunkData(std::int64_t chunkIndex)
{
    if (chunkIndex == chunk && current != nullptr)
        return current;
    const void* data = nullptr;
    if (chunkIndex == 0)
    {
        // The zone's preload, when it is held in the stream's sample format.
        data = sixteenBit ? static_cast<const void*>(zone->getShortData())
                          : static_cast<const void*>(zone->getFloatData());
        if (data == nullptr || zone->getDataFrames() != static_cast<std::uint64_t>(chunkFrames))
            return nullptr;
    }
    else
    {
        const int b = static_cast<int>((chunkIndex - 1) & 1);
        const std::uint64_t t = tag(noteGeneration, chunkIndex);
        // Filled equal to what this thread asked for means the streaming thread has finished with
        // the buffer and will not touch it again until the next request.
        if (asked[b] != t || (filled[b].load(std::memory_order_acquire) != t && !waitForFill(b, t)))
            return nullptr;
        data = sixteenBit ? static_cast<const void*>(shortBuffers[b])
                          : static_cast<const void*>(floatBuffers[b]);
    }
    if (chunkIndex == chunk)
        current = data;
    return data;
}

bool MChunkStream::waitForFill(int b, std::uint64_t t)
{
    // Only offline: nobody listens, and the render must hold every frame. The thread is woken
    // again whenever a wait times out, in case a wake-up was dropped or a pass skipped this
    // instrument.
    constexpr auto rewake = std::chrono::milliseconds(2);
    // A read that takes longer than this is not coming (no streaming thread); the chunk is then
    // an underrun, as in real time.
    constexpr auto longest = std::chrono::seconds(10);
    const MInstrument* owner = zone->instrument;
    if (owner == nullptr || !owner->mayWaitForChunks())
        return false;
    const auto begun = std::chrono::steady_clock::now();
    WUDWakeThread();
    for (;;)
    {
        const std::uint64_t seen = WUDChunkFillCount();
        if (filled[b].load(std::memory_order_acquire) == t)
            return true;
        if (!owner->mayWaitForChunks() || std::chrono::steady_clock::now() - begun > longest)
            return false;
        if (!WUDWaitForChunkFill(seen, rewake))
            WUDWakeThread();
    }
}

void MChunkStream::frameOf(const void* data, std::int64_t index, float& left, float& right) const
{
    if (sixteenBit)
        windowOf<std::int16_t>(data).getFrame(index, left, right);
    else
        windowOf<float>(data).getFrame(index, left, right);
}

bool MChunkStream::chunkFrame(std::int64_t chunkIndex, std::int64_t index, float& left, float& right)
{
    if (chunkIndex == 0)
    {
        zone->getFrame(index, left, right);
        return true;
    }
    const void* data = chunkData(chunkIndex);
    if (data == nullptr)
    {
        left = right = 0.0f;
        // A note needs its chunks in order, but a window across an edge reads the chunk before
        // after the one after it (and so does the step into the later chunk): a chunk is counted
        // once, when it is the furthest counted yet.
        if (chunkIndex > underrunChunk)
        {
            underrunChunk = chunkIndex;
            ++underruns;
            if (zone->instrument != nullptr)
                zone->instrument->countStreamUnderrun();
        }
        return false;
    }
    frameOf(data, index, left, right);
    return true;
}

void MChunkStream::getFrameAt(std::int64_t index, float& left, float& right)
{
    if (zone == nullptr || index >= 2 * std::int64_t{chunkFrames})
    {
        left = right = 0.0f;
        return;
    }
    if (index < 0)
    {
        // Only frame -1 is kept; single precision names a frame further back only far into a
        // sample, where its neighbour stands in.
        left = lastLeft;
        right = lastRight;
        return;
    }
    std::int64_t chunkIndex = chunk;
    if (index >= chunkFrames)
    {
        index -= chunkFrames;
        ++chunkIndex;
    }
    chunkFrame(chunkIndex, index, left, right);
}

void MChunkStream::getFramesAround(std::int64_t index, float left[4], float right[4])
{
    // Inside a chunk that is there, away from its edges, the four frames are read straight from it.
    if (const void* data = getWindow(index))
    {
        for (int k = 0; k < 4; ++k)
            frameOf(data, index - 1 + k, left[k], right[k]);
        return;
    }
    for (int k = 0; k < 4; ++k)
        getFrameAt(index - 1 + k, left[k], right[k]);
}

std::int64_t MChunkStream::wrappedFrames(double from, double by, double to) const
{
    if (!looping || loopLength < 1)
        return 0;
    // The distance the wraps took off the plain sum is a whole number of loops, give or take the
    // rounding of the sum.
    const double loops = std::round((from + by - to) / static_cast<double>(loopLength));
    return loops > 0.0 ? static_cast<std::int64_t>(loops) * loopLength : 0;
}

void MChunkStream::crossChunks()
{
    if (zone == nullptr)
        return; // the note ran out of chunk numbers

    const std::int64_t crossed = frame / chunkFrames;
    frame -= crossed * chunkFrames;
    const std::int64_t next = chunk + crossed;
    // The frame before the new chunk's first one, for interpolation there: known only when the
    // chunk before it is the one being left or the one after it.
    float left = 0.0f;
    float right = 0.0f;
    if (next - 1 == chunk || next - 1 == chunk + 1)
        chunkFrame(next - 1, chunkFrames - 1, left, right);
    lastLeft = left;
    lastRight = right;
    if (next > lastChunk - 1)
    {
        end();
        return;
    }
    chunk = next;
    current = nullptr;
    // The buffer of this chunk and the one after it; normally only the buffer just left changes.
    bool any = false;
    ask(chunk, any);
    ask(chunk + 1, any);
    if (any)
        WUDWakeThread();
}

int MChunkStream::serve()
{
    const std::uint64_t request[2] = {wanted[0].load(std::memory_order_acquire),
                                      wanted[1].load(std::memory_order_acquire)};
    // The earlier chunk first: after an underrun both buffers wait, and the voice needs the
    // earlier one sooner.
    const int first = request[1] < request[0] ? 1 : 0;
    int read = 0;
    for (const int b : {first, 1 - first})
    {
        const std::uint64_t t = request[b];
        if (t == noRequest || t == filled[b].load(std::memory_order_relaxed))
            continue;
        MZone* source = requestZone.load(std::memory_order_relaxed);
        const std::uint64_t start = requestStart.load(std::memory_order_relaxed);
        // Pairs with the release fence in begin: a zone or start frame stored for a later note
        // shows here as a later generation.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (generation.load(std::memory_order_relaxed) != static_cast<std::uint32_t>(t >> chunkBits) ||
            source == nullptr)
            continue;
        fill(b, source, start, static_cast<std::int64_t>(t & lastChunk));
        // A request replaced during the read (a new note, or the voice ran on) is not published;
        // the next pass reads what is wanted now.
        if (wanted[b].load(std::memory_order_acquire) == t)
        {
            filled[b].store(t, std::memory_order_release);
            WUDChunkFilled();
        }
        ++read;
    }
    return read;
}

void MChunkStream::fill(int b, MZone* source, std::uint64_t startFrame, std::int64_t chunkIndex)
{
    const auto frames = static_cast<std::uint64_t>(chunkFrames);
    const std::uint64_t heard = startFrame + static_cast<std::uint64_t>(chunkIndex) * frames;
    std::uint64_t fileFrame = heard;
    const bool loops = source->playsLoop();
    if (loops && heard >= source->params.loopEnd)
    {
        const std::uint64_t loopStart = source->params.loopStart;
        const std::uint64_t loopEnd = source->params.loopEnd;
        fileFrame = loopStart + (heard - loopEnd) % (loopEnd - loopStart);
    }
    // The zone writes every frame of the chunk into the buffer as it is: nothing to clear first.
    if (sixteenBit)
        source->readChunk(fileFrame, shortBuffers[b]);
    else
        source->readChunk(fileFrame, floatBuffers[b]);
}
