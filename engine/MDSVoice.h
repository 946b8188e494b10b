// A voice that streams its zone from disk: it plays the zone's preloaded first chunk from memory
// and every later chunk from two chunk buffers of its own, which the process-wide streaming
// thread fills while it plays the other one (MChunkStream). Envelope, gain, pitch, loop and end
// are the in-memory voice's; only where the frames come from differs. A zone held whole in
// memory (loaded with streaming off) plays as from an in-memory voice.
#pragma once

#include "MChunkStream.h"
#include "MVoice.h"

class MDSVoice : public MVoice
{
public:
    explicit MDSVoice(MInstrument& owner);

    // Plays streamed notes from two chunk buffers of chunkFrames stereo frames, 16-bit or float,
    // in memory of MChunkStream::bufferBytes that the pool keeps. False when there is none: the
    // voice then refuses streamed zones.
    bool useBuffers(void* memory, std::int32_t chunkFrames, bool sixteenBit);

    // A fresh start also starts the stream: from the zone's first chunk, with the next two asked
    // for. A legato start leaves the stream alone.
    bool start(MZone* zone, std::uint8_t key, std::uint8_t velocity, std::uint8_t channel) override;
    void renderRun(float* left, float* right, int count, const MVoiceRun& run) override;
    void stop() override;
    void endStream() override;
    // On the streaming thread: reads the chunks the voice has asked for.
    void serviceRequests() override;

    // Audio thread, or while it does not render: chunks that were not there in time, and whether
    // a read the voice asked for is still outstanding.
    std::uint64_t getUnderruns() const { return stream.getUnderruns(); }
    bool hasPendingReads() const { return stream.hasPendingReads(); }

private:
    template <int Kind, typename Sample>
    void renderRunWith(float* left, float* right, int count, const MVoiceRun& run);
    // The frame at the voice's position (which the stream follows), interpolated.
    template <int Kind, typename Sample> void streamFrame(double position, float& left, float& right);
    // The AVX2 loop's mix for a streamed note (MDSVoice.cpp).
    template <int Kind, typename Sample> class BatchedMix;

    MChunkStream stream;
    bool fromMemory = false;       // the note's zone holds its whole sample in memory
    std::uint32_t freshStarts = 0; // tells a render run that a pending note took the voice over
};
