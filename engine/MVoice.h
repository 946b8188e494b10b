// One playing voice: plays one note of one zone from the zone's in-memory sample, resampled by a
// pitch ratio with four-point interpolation, under an exponential attack-decay-sustain-release
// envelope, a gliding stereo gain, glide between notes, pitch bend and LFO pitch modulation.
// A voice taken over while it sounds keeps the new note pending until a short fade-out ends.
//
// The streaming voice derives from this class and changes only where frames come from: it
// overrides start (to reset its stream), renderRun (fetching each frame from its chunk buffers
// and passing it to finishFrame), stop and endStream (to drop its reads) and serviceRequests (its
// reads on the streaming thread).
// Everything else (envelope, gain, pitch, loop and end) is shared here.
#pragma once

#include "MInstrumentParams.h"
#include "WUDInterpolate.h"

#include <cstdint>

class MInstrument;
class MZone;
struct MZoneDerived;

// What the voices read from the instrument at each sample of a run: the block render computes it
// for every sample between two events, so that each voice renders the run in one call. The LFO's
// settings hold for the whole run (the defaults are a new instrument's), so that a change made on
// another thread meanwhile reaches every voice at the same run.
struct MVoiceRun
{
    const float* bendRatio = nullptr;         // pitch-bend ratio in force
    const std::uint8_t* bendMoving = nullptr; // non-zero while the ratio still glides
    const float* lfoValue = nullptr;          // LFO output times MInstrumentParams::lfoDepth
    bool lfoPitch = true;                     // MInstrumentParams::lfoTarget is Pitch
    bool lfoMoves = false;                    // MInstrumentParams::lfoDepth is above 0
};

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
    // Adds count frames of the voice into left and right (before the instrument's gain and pan),
    // frame i under run's values at i. A voice that ends adds nothing more; one that starts its
    // pending note goes on with it.
    virtual void renderRun(float* left, float* right, int count, const MVoiceRun& run);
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
    // The per-sample path, after the raw frame at the position was fetched: envelope step, gains,
    // pitch under run's values at frame i, then the advance with loop and end (which may stop the
    // voice or start its pending note). left and right receive the frame.
    void finishFrame(float frameLeft, float frameRight, float& left, float& right, const MVoiceRun& run,
                     int i);
    // One envelope step with the zone's coefficients; may stop the voice.
    void updateEnvelope();
    // Increment from the base ratio, glide, pitch bend and LFO; stops the voice when it is not
    // finite and positive. Without arguments: the instrument's current values.
    void updatePitch();
    void updatePitch(float bendRatio, float lfoValue, bool lfoPitch);
    static void glideGain(double& gain, double target);
    void stepGlide();
    // The position after moving by some frames, wrapped into the loop when the voice loops.
    double advance(double from, double by) const;
    // Steps the voice's course from frame from on while nothing changes it, and returns where it
    // stopped: count, or the frame that the per-sample path must take. Each frame's position,
    // envelope level and gains go to mix.add(frame, position, level, gainLeft, gainRight), which
    // mixes it now or later; mix.flush() ends the run. moved(increment) follows each advance
    // (MVoiceRender.h).
    // The zone's derived values are read once, at the course's start.
    template <typename Mix, typename Moved>
    int runCourse(int from, int count, const MVoiceRun& run, Mix& mix, Moved moved);
    template <bool Steady, typename Mix, typename Moved>
    int stepCourse(int from, int count, const MVoiceRun& run, const MZoneDerived& z, Mix& mix, Moved moved);
    bool isSteady(int from, int count, const MVoiceRun& run, const MZoneDerived& z) const;
    // The gain a side glides toward, from the zone's gain and the side's pan gain.
    double gainTarget(float zoneGain, float panGain) const;
    // The scalar loop: runCourse mixing each frame at once; frameAt(position, left, right) gives
    // the raw frame to play.
    template <typename FrameAt, typename Moved>
    int renderFast(float* left, float* right, int from, int count, const MVoiceRun& run, FrameAt frameAt,
                   Moved moved);

    // Release coefficient of a fast release and of a take-over fade-out: full level to 0 in about
    // 44 samples.
    static constexpr float fastReleaseCoef = 0.02242f;
    // The envelope aims past its range (100/63 up, -37/63 down) so that the attack reaches 1 and
    // the release reaches 0 in a finite number of samples.
    static constexpr float attackAim = 1.5873016f;
    static constexpr float releaseAim = 0.5873016f;

private:
    template <int Kind> void renderRunWith(float* left, float* right, int count, const MVoiceRun& run);

protected:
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
};

inline float MVoice::interpolate(float f, float ym1, float y0, float y1, float y2, int kind)
{
    switch (kind)
    {
    case 0:
        return WUDInterpolate<0>(f, ym1, y0, y1, y2);
    case 1:
        return WUDInterpolate<1>(f, ym1, y0, y1, y2);
    case 2:
        return WUDInterpolate<2>(f, ym1, y0, y1, y2);
    default:
        return 0.0f;
    }
}
