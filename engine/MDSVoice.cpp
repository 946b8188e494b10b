#include "MDSVoice.h"

#include "MVoiceFrame.h"
#include "MZone.h"

MDSVoice::MDSVoice(MInstrument& owner) : MVoice(owner) {}

bool MDSVoice::allocateBuffers(std::int32_t chunkFrames, bool sixteenBit)
{
    return stream.allocate(chunkFrames, sixteenBit);
}

bool MDSVoice::start(MZone* newZone, std::uint8_t newKey, std::uint8_t velocity, std::uint8_t newChannel)
{
    const bool fresh = !active && !takeOverPending;
    if (!MVoice::start(newZone, newKey, velocity, newChannel))
    {
        if (fresh)
            stream.end();
        return false;
    }
    if (!fresh)
        return true;
    fromMemory = !newZone->isStreaming();
    if (!fromMemory && !stream.begin(newZone))
    {
        // Its chunks would not fit this voice's buffers; the note cannot play.
        active = false;
        return false;
    }
    return true;
}

bool MDSVoice::render(float& left, float& right)
{
    if (!active)
        return false;
    if (fromMemory)
        return MVoice::render(left, right);
    float frameLeft = 0.0f, frameRight = 0.0f;
    const auto f = static_cast<float>(stream.getFraction());
    if (f == 0.0f)
    {
        stream.getFrame(0, frameLeft, frameRight);
    }
    else
    {
        float l[4], r[4];
        stream.getFrames(l, r);
        frameLeft = interpolate(f, l[0], l[1], l[2], l[3], interpolation);
        frameRight = mono ? frameLeft : interpolate(f, r[0], r[1], r[2], r[3], interpolation);
    }
    // The stream moves by the increment that this frame was played at; the position that decides
    // loop and end moves in finishFrame.
    stream.advance(increment);
    const bool produced = finishFrame(frameLeft, frameRight, left, right);
    if (!active)
        stream.end();
    return produced;
}

void MDSVoice::stop()
{
    stream.end();
    // May start the pending note, which begins a stream of its own.
    MVoice::stop();
}

void MDSVoice::endStream()
{
    if (!active)
        stream.end();
}

void MDSVoice::serviceRequests()
{
    stream.serve();
}
