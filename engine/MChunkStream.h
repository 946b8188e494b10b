// The chunk stream of one streaming voice: the note's sample as heard, cut into chunks of the
// zone's chunk size. Chunk 0 is the zone's preloaded first chunk; chunk k (k >= 1) lives in buffer
// (k - 1) mod 2, which the streaming thread fills from disk while the voice plays the other one.
//
// In real time the audio thread never waits here. Each buffer carries two tags, each a note generation and a
// chunk index: the chunk it must hold (wanted, written by the audio thread) and the chunk it holds
// (filled, written by the streaming thread after a read). The audio thread reads a buffer only
// while its filled tag equals the wanted one; the streaming thread writes a buffer only while they
// differ, and publishes the read only if the request is still the current one. A chunk that is not
// filled when the voice needs it plays as silence (an underrun), never as stale data, and since
// every request names its chunk, the stream stays in order after an underrun. Only when the host
// renders offline does the audio thread wait for a late chunk (MInstrument::mayWaitForChunks).
#pragma once

#include "MSampleWindow.h"
#include "WUDPlayPosition.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class MZone;

class MChunkStream
{
public:
    MChunkStream() = default;
    MChunkStream(const MChunkStream&) = delete;
    MChunkStream& operator=(const MChunkStream&) = delete;

    // Bytes of the two chunk buffers of chunkFrames stereo frames, 16-bit or float; 0 when
    // chunkFrames < 1. Whole cache lines, so that the buffers of a pool laid end to end each
    // start on one.
    static std::size_t bufferBytes(std::int32_t chunkFrames, bool sixteenBit);
    // Plays from two chunk buffers in memory of bufferBytes bytes, aligned for floats, that the
    // owner keeps until it calls this again or destroys the stream (the voice pool's block). Run
    // while no note streams (the pool is being built). False, with no buffers, when the memory is
    // null or chunkFrames < 1: the stream then refuses every note.
    bool useBuffers(void* memory, std::int32_t chunkFrames, bool sixteenBit);
    std::int32_t getChunkFrames() const { return chunkFrames; }
    bool isSixteenBit() const { return sixteenBit; }

    // Audio thread.
    // Starts a note at the zone's start frame: asks for chunks 1 and 2 and wakes the streaming
    // thread. False, with nothing asked, when the zone does not stream in chunks of this size or
    // its loop is shorter than a frame. The loop is the zone's, or the one the voice took at its
    // start.
    bool begin(MZone* zone);
    bool begin(MZone* zone, bool looping, double loopStart, double loopEnd);
    // Drops the note's requests; the stream plays nothing until the next begin.
    void end();
    bool isPlaying() const { return zone != nullptr; }
    // Frame index of the current chunk (-1 to 2 chunks less one): frame -1 is the last frame of
    // the chunk before as it sounded (before the note's first chunk, the frame before the zone's
    // start), frames past the chunk are the next chunk's.
    void getFrameAt(std::int64_t index, float& left, float& right);
    // The frame at the position's frame plus offset.
    void getFrame(int offset, float& left, float& right) { getFrameAt(frame + offset, left, right); }
    // Frames index - 1 to index + 2, for four-point interpolation around frame index.
    void getFramesAround(std::int64_t index, float left[4], float right[4]);
    void getFrames(float left[4], float right[4]) { getFramesAround(frame, left, right); }
    // The fast path of the same: the current chunk's data (16-bit or float as allocated, frames of
    // the zone's channel count) when it is there and the four frames around frame index of it
    // lie inside it, else null.
    const void* getWindow(std::int64_t index);
    // Chunk data that getWindow gave, as the render loops read sample data; Sample is the
    // stream's format (std::int16_t or float).
    template <typename Sample> MSampleWindow windowOf(const void* data) const;
    // The frame of the current chunk that holds the position.
    std::int64_t getFrameIndex() const { return frame; }
    // The fraction of the position in the zone's frames, which the stream moves as the voice moves
    // its own (WUDAdvancePosition), so that the two are the same number.
    double getFraction() const { return position - static_cast<double>(static_cast<std::int64_t>(position)); }
    // Frames heard since the note start, to the frame that holds the position.
    std::int64_t getPosition() const { return chunk * chunkFrames + frame; }
    // Moves on by a number of frames as the voice does (negative, NaN and absurd values move
    // nothing); leaving a buffer asks for its next chunk.
    void advance(double frames);
    // The same for a step that the voice's run has checked: positive and finite.
    void advanceChecked(double frames);
    // The current chunk's frame index less the whole frames of the position: while the position
    // neither wraps nor leaves the chunk, the frame that holds a position p is p's whole frames
    // plus this.
    std::int64_t getFrameOffset() const { return frame - static_cast<std::int64_t>(position); }
    // Moves on to a position that checked steps reach without wrapping or leaving the chunk:
    // what those steps would do, at once.
    void advanceInChunk(double to)
    {
        frame += static_cast<std::int64_t>(to) - static_cast<std::int64_t>(position);
        position = to;
    }
    // Chunks that were not filled when the note first needed a frame of them.
    std::uint64_t getUnderruns() const { return underruns; }
    // Whether a chunk asked for is not filled yet.
    bool hasPendingReads() const;

    // Streaming thread: reads every chunk asked for and not yet filled, earliest first; returns
    // the number read.
    int serve();

private:
    static constexpr std::uint64_t noRequest = 0;
    // A tag is the note generation in the high half and the chunk index (1 or more) in the low.
    static constexpr int chunkBits = 32;
    static constexpr std::int64_t lastChunk = (std::int64_t{1} << chunkBits) - 1;
    static std::uint64_t tag(std::uint32_t generation, std::int64_t chunkIndex)
    {
        return (std::uint64_t{generation} << chunkBits) | static_cast<std::uint64_t>(chunkIndex);
    }

    // Audio-thread helpers.
    bool chunkFrame(std::int64_t chunkIndex, std::int64_t index, float& left, float& right);
    const void* chunkData(std::int64_t chunkIndex);
    void frameOf(const void* data, std::int64_t index, float& left, float& right) const;
    void ask(std::int64_t chunkIndex, bool& asked);
    void crossChunks();
    // Offline, waits until the streaming thread has filled buffer b with tag t; false when it
    // may not wait or the read does not come.
    bool waitForFill(int b, std::uint64_t t);
    std::int64_t wrappedFrames(double from, double by, double to) const;

    // Streaming-thread helpers.
    void fill(int buffer, MZone* source, std::uint64_t startFrame, std::int64_t chunkIndex);

    std::int32_t chunkFrames = 0;
    bool sixteenBit = false;
    std::int16_t* shortBuffers[2] = {nullptr, nullptr};
    float* floatBuffers[2] = {nullptr, nullptr};

    // Shared between the two threads.
    std::atomic<std::uint64_t> wanted[2] = {noRequest, noRequest};
    std::atomic<std::uint64_t> filled[2] = {noRequest, noRequest};
    // The note that the requests belong to. The audio thread writes the generation first, then
    // the zone and start frame, then the requests; the streaming thread checks the generation
    // after reading them, so it never pairs one note's request with another note's zone.
    std::atomic<std::uint32_t> generation{0};
    std::atomic<MZone*> requestZone{nullptr};
    std::atomic<std::uint64_t> requestStart{0};

    // Audio thread only.
    MZone* zone = nullptr; // the note's zone; null when no note streams
    bool mono = false;
    std::uint32_t noteGeneration = 0;
    std::uint64_t asked[2] = {noRequest, noRequest}; // what this thread last stored in wanted
    std::int64_t chunk = 0;                          // chunk holding the position
    std::int64_t frame = 0;                          // frame of it holding the position
    const void* current = nullptr;                   // the current chunk's data once it is known to be filled
    float lastLeft = 0.0f;                           // last frame of the chunk before
    float lastRight = 0.0f;
    // The voice's position in the zone's frames and the loop it wraps in. The frames heard follow
    // its integer part exactly, whatever the rounding of its fraction.
    double position = 0.0;
    bool looping = false;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    std::int64_t loopLength = 0;
    std::int64_t underrunChunk = -1; // furthest chunk counted as an underrun
    std::uint64_t underruns = 0;
};

inline const void* MChunkStream::getWindow(std::int64_t index)
{
    if (index >= 1 && index + 2 < chunkFrames) [[likely]]
        return current != nullptr ? current : chunkData(chunk);
    return nullptr;
}

template <typename Sample> MSampleWindow MChunkStream::windowOf(const void* data) const
{
    MSampleWindow window;
    if constexpr (std::is_same_v<Sample, float>)
        window.floats = static_cast<const float*>(data);
    else
        window.shorts = static_cast<const std::int16_t*>(data);
    window.frames = static_cast<std::uint64_t>(chunkFrames);
    window.mono = mono;
    return window;
}

inline void MChunkStream::advance(double frames)
{
    // A step longer than this is no pitch a voice reaches; it keeps the frame count finite.
    constexpr double mostFramesPerStep = 1.0e12;
    if (zone == nullptr || !(frames > 0.0)) [[unlikely]]
        return;
    advanceChecked(frames < mostFramesPerStep ? frames : mostFramesPerStep);
}

inline void MChunkStream::advanceChecked(double by)
{
    const double next = WUDAdvancePosition(position, by, looping, loopStart, loopEnd);
    std::int64_t moved = static_cast<std::int64_t>(next) - static_cast<std::int64_t>(position);
    // Only a wrap lands short of the plain sum.
    if (next < position + by - 0.5) [[unlikely]]
        moved += wrappedFrames(position, by, next);
    position = next;
    frame += moved;
    if (frame >= chunkFrames) [[unlikely]]
        crossChunks();
}
