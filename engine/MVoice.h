// One playing voice: plays one note of one zone from the zone's in-memory sample, resampled by a
// pitch ratio with four-point interpolation, under an exponential attack-decay-sustain-release
// envelope, a gliding stereo gain, glide between notes, pitch bend and LFO pitch modulation.
// A voice taken over while it sounds keeps the new note pending until a short fade-out ends.
//
// The streaming voice derives from this class and changes only where frames come from: it
// overrides start (to reset its stream), render (fetching its frame from its chunk buffers and
// then calling finishFrame, MVoiceFrame.h), stop and endStream (to drop its reads) and
// serviceRequests (its reads on the streaming thread). Everything else (envelope, gain, pitch,
// loop and end) is shared here.
#pragma once

#include <cstdint>

class MInstrument;
class MZone;

class MVoice
{
public:
    explicit MVoice(MInstrument& owner);
    virtual ~MVoice() = default;
    MVoice(const MVoice&) = delete;
    MVoice& operator=(const MVoice&) = delete;

    // Starts a note, or keeps it as the pending note while a take-over fades out (false). A voice
    // that is already active takes the new key by glide (legato). False too for a zone without
    // data or a pitch that gives no finite positive increment.
    virtual bool start(MZone* zone, std::uint8_t key, std::uint8_t velocity, std::uint8_t channel);
    // Produces one output frame into left and right; false, leaving the outputs alone, when the
    // voice is not active. The frame on which the voice ends is still produced (its last frame
    // before the end, or its release at level 0).
    virtual bool render(float& left, float& right);
    // Silences at once; starts the pending note if there is one.
    virtual void stop();
    // The streaming thread's work for this voice; an in-memory voice has none.
    virtual void serviceRequests() {}
    // Before zones are deleted: a voice that no longer plays drops its outstanding disk reads, so
    // the streaming thread never reads a deleted zone. The caller keeps both threads away.
    virtual void endStream() {}

    // Note-off: enter the release stage.
    void release();
    // Release with the fast coefficient (about 44 samples from full level).
    void fastRelease();
    // Hands the voice to a new note: the caller then calls start, which keeps the note pending
    // until the fade-out ends. A take-over while one is already pending stops the voice at once
    // and drops the older pending note, so the caller's start plays the newest note freshly.
    void takeOver();
    // Forgets the pending note and the take-over.
    void clearPending();

    bool isActive() const { return active; }
    bool isReleasing() const { return releasing; }
    MZone* getZone() const { return zone; }
    MZone* getPendingZone() const { return pendingZone; }
    std::uint8_t getKey() const { return key; }
    std::uint8_t getChannel() const { return channel; }
    double getStartTime() const { return startTime; }
    void setStartTime(double milliseconds) { startTime = milliseconds; }
    bool isSustained() const { return sustained; }
    void setSustained(bool value) { sustained = value; }
    bool isTakeOverPending() const { return takeOverPending; }
    // A take-over is pending for this key, and the pending channel is this channel or any (0).
    bool isPendingNote(std::uint8_t noteKey, std::uint8_t noteChannel) const;

    // Read-outs for tests and the editor.
    double getPosition() const { return position; }
    double getIncrement() const { return increment; }
    float getEnvelopeLevel() const { return envelopeLevel; }
    float getGlideRatio() const { return glideRatio; }
    double getGainLeft() const { return gainLeft; }
    double getGainRight() const { return gainRight; }

    // Interpolation at fraction f between y0 and y1, with the neighbours ym1 and y2, of the kind
    // of MInstrumentParams::interpolation: 0 linear, 1 cubic Hermite, 2 optimal 2x-oversampled
    // four-point; any other kind gives 0.
    static float interpolate(float f, float ym1, float y0, float y1, float y2, int kind);

protected:
    // The shared tail of render, after the raw frame at the position was fetched: envelope step,
    // gains, pitch, then the advance with loop and end. Always true: a frame was produced.
    bool finishFrame(float frameLeft, float frameRight, float& left, float& right);
    // One envelope step with the zone's coefficients; may stop the voice.
    void updateEnvelope();
    // Increment from the base ratio, glide, pitch bend and LFO; stops the voice when it is not
    // finite and positive.
    void updatePitch();
    // The frame interpolated at a fractional position of the zone's in-memory data.
    template <int Kind> void interpolateZoneFrame(float x, float& left, float& right) const;
    template <int Kind> bool renderWith(float& left, float& right);

    MInstrument& instrument;
    MZone* zone = nullptr; // not owned
    bool mono = false;
    bool streaming = false;
    bool sixteenBit = false;
    std::int32_t chunkFrames = 0;
    std::int32_t interpolation = 0;
    bool active = false;
    bool releasing = false;
    bool attacking = false;
    bool sustained = false;
    double startTime = 0.0;
    bool takeOverPending = false;
    bool fastReleasing = false;
    MZone* pendingZone = nullptr;
    std::uint8_t pendingKey = 0;
    std::uint8_t pendingVelocity = 0;
    std::uint8_t pendingChannel = 0;
    double increment = 1.0;
    double baseRatio = 1.0;
    double position = 0.0;
    // The zone's loop and end frames, taken at the note's start.
    bool looping = false;
    double loopStartFrame = 0.0;
    double loopEndFrame = 0.0;
    double endFrame = 0.0;
    std::uint8_t key = 0;
    std::uint8_t startKey = 0;
    std::uint8_t channel = 0;
    double gainLeft = 0.0;
    double gainRight = 0.0;
    float envelopeLevel = 0.0f;
    float velocityGain = 1.0f;
    float glideRatio = 1.0f;
    float glideTarget = 1.0f;
    float glideStep = 0.0f;
    float glideTime = 0.0f;
    float lastLeft = 0.0f; // last frame of the previous chunk (streaming)
    float lastRight = 0.0f;
};

inline float MVoice::interpolate(float f, float ym1, float y0, float y1, float y2, int kind)
{
    switch (kind)
    {
    case 0:
        return y0 + (y1 - y0) * f;
    case 1:
        return (((0.5f * (3.0f * (y0 - y1) - ym1 + y2)) * f + (2.0f * y1 + ym1) - 0.5f * (5.0f * y0 + y2)) *
                    f +
                0.5f * (y1 - ym1)) *
                   f +
               y0;
    case 2:
    {
        // Optimal 2x-oversampled 4-point 3rd-order polynomial (Niemitalo), taken around the
        // middle of the interval.
        const float z = f - 0.5f;
        const float even1 = y0 + y1, odd1 = y1 - y0;
        const float even2 = ym1 + y2, odd2 = y2 - ym1;
        const float c0 = even1 * 0.45868972f + even2 * 0.04131402f;
        const float c1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
        const float c2 = even2 * 0.24614027f - even1 * 0.246185f;
        const float c3 = odd2 * 0.10174986f - odd1 * 0.36030924f;
        return ((c3 * z + c2) * z + c1) * z + c0;
    }
    default:
        return 0.0f;
    }
}
