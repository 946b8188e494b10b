// The instrument-wide settings record. It is also a file format: instrument files and the
// plug-in state store it as one raw block of 592 bytes, so its layout is fixed byte for byte
// (little-endian, no padding). Reserved bytes are carried through unchanged.
#pragma once

#include "WUDSharedField.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Values of MInstrumentParams::interpolation.
enum WUDInterpolation : int32_t
{
    WUDInterpolationLow = 0,  // linear
    WUDInterpolationMid = 1,  // cubic
    WUDInterpolationHigh = 2, // optimal 4-point
};

// Values of MInstrumentParams::velocityCurve.
enum WUDVelocityCurve : int32_t
{
    WUDVelocityCurveNormal = 0,
    WUDVelocityCurveWeak = 1,
    WUDVelocityCurveStrong = 2,
};

// Values of MInstrumentParams::voiceMode.
enum WUDVoiceMode : int32_t
{
    WUDVoiceModePoly = 0,
    WUDVoiceModeMono = 1,
    WUDVoiceModeLegato = 2,
};

// Values of MInstrumentParams::lfoShape.
enum WUDLfoShape : int32_t
{
    WUDLfoShapeTriangle = 0,
    WUDLfoShapeSin = 1,
    WUDLfoShapeSaw = 2,
    WUDLfoShapeSquare = 3,
    WUDLfoShapeExponent = 4,
};

// Values of MInstrumentParams::lfoTarget.
enum WUDLfoTarget : int32_t
{
    WUDLfoTargetNone = 0,
    WUDLfoTargetPitch = 1,
    WUDLfoTargetExpression = 2,
    WUDLfoTargetPan = 3,
};

// Values of MInstrumentParams::lfoDepthSource.
enum WUDLfoDepthSource : int32_t
{
    WUDLfoDepthSourceNone = 0,
    WUDLfoDepthSourceModWheel = 1,
    WUDLfoDepthSourceAfterTouch = 2,
    WUDLfoDepthSourceVelocity = 3,
};

// Values of MInstrumentParams::filterType.
enum WUDFilterType : int32_t
{
    WUDFilterTypeNone = 0,
    WUDFilterTypeLowPass = 1,
    WUDFilterTypeHighPass = 2,
};

// Value-initialising the record (MInstrumentParams{}) gives the settings of a new instrument:
// the record zeroed, the four engine pairs set, then the default settings applied. Fields the
// defaults do not name stay zero.
struct MInstrumentParams
{
    // Engine pairs: the value in force and the one requested for the next load, which only the
    // instrument-file reader copies over the value in force.
    int32_t chunkFrames = 44100; // streaming chunk size in frames
    int32_t chunkFramesRequested = 44100;
    int32_t sixteenBitSamples = 1; // 1: samples held as 16-bit integers, 0: as 32-bit floats
    int32_t sixteenBitSamplesRequested = 1;
    int32_t diskStreaming = 1; // 1: voices stream their samples from disk
    int32_t diskStreamingRequested = 1;
    int32_t polyphony = 32; // voices in the pool
    int32_t polyphonyRequested = 32;

    int32_t interpolation = WUDInterpolationHigh;
    int32_t velocityCurve = WUDVelocityCurveNormal;
    int32_t voiceMode = WUDVoiceModePoly;
    float glideTime = 0.0f; // milliseconds, used when the voice mode is not Poly
    float gain = 0.0f;      // dB
    float pan = 0.0f;       // -1 (left) to 1 (right)
    int32_t lfoShape = WUDLfoShapeTriangle;
    int32_t lfoTarget = WUDLfoTargetPitch;
    int32_t lfoDepthSource = WUDLfoDepthSourceModWheel;
    float lfoRate = 3.0f;  // Hz
    float lfoDepth = 0.0f; // 0 to 1; with target Pitch, the swing in semitones
    float cc91Value = 0.0f;
    int32_t velocityRangeDb = -48;
    int32_t velocityOffsetDb = 0;
    uint8_t reserved88[4] = {};
    int32_t filterType = WUDFilterTypeNone;
    float filterCutoff = 0.0f;     // 0 to 1, mapped to int(x * 19980 + 20) Hz
    uint32_t backgroundColour = 0; // ARGB, alpha in the top byte
    int32_t clipOutput = 1;
    int32_t distortionEnable = 0;
    float distortionDrive = 1.0f;
    float distortionGain = 0.7f;
    float distortionMix = 0.5f;
    int32_t fixedVelocity = 0; // 0 off, 1 to 127: the velocity of every voice started
    int32_t cabinetEnable = 0;
    int32_t delaySyncRight = 0; // tempo division: 0 free, 1 to 13
    int32_t delayEnable = 0;
    float delayTime = 0.25f; // seconds
    int32_t delaySyncLeft = 0;
    float delayFeedback = 0.01f;
    float delayMix = 0.5f;
    int32_t chorusEnable = 0;
    float chorusFrequency = 0.5f;
    float chorusMod = 0.5f;
    float chorusMix = 0.5f;
    int32_t reverbEnable = 0;
    float reverbSize = 0.6f;
    float reverbDamping = 1.0f;
    float reverbWidth = 0.7f;
    float reverbMix = 0.5f;
    uint8_t reserved192[400] = {};
};

// Writes the default settings of an instrument into the record and touches no other field
// (not the engine pairs, the filter, the colour, the switches or the reserved bytes).
void WUDApplyDefaultSettings(MInstrumentParams& params);

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");
static_assert(std::is_trivially_copyable_v<MInstrumentParams> &&
              std::is_standard_layout_v<MInstrumentParams>);
static_assert(sizeof(MInstrumentParams) == 592);
static_assert(offsetof(MInstrumentParams, chunkFrames) == 0);
static_assert(offsetof(MInstrumentParams, chunkFramesRequested) == 4);
static_assert(offsetof(MInstrumentParams, sixteenBitSamples) == 8);
static_assert(offsetof(MInstrumentParams, sixteenBitSamplesRequested) == 12);
static_assert(offsetof(MInstrumentParams, diskStreaming) == 16);
static_assert(offsetof(MInstrumentParams, diskStreamingRequested) == 20);
static_assert(offsetof(MInstrumentParams, polyphony) == 24);
static_assert(offsetof(MInstrumentParams, polyphonyRequested) == 28);
static_assert(offsetof(MInstrumentParams, interpolation) == 32);
static_assert(offsetof(MInstrumentParams, velocityCurve) == 36);
static_assert(offsetof(MInstrumentParams, voiceMode) == 40);
static_assert(offsetof(MInstrumentParams, glideTime) == 44);
static_assert(offsetof(MInstrumentParams, gain) == 48);
static_assert(offsetof(MInstrumentParams, pan) == 52);
static_assert(offsetof(MInstrumentParams, lfoShape) == 56);
static_assert(offsetof(MInstrumentParams, lfoTarget) == 60);
static_assert(offsetof(MInstrumentParams, lfoDepthSource) == 64);
static_assert(offsetof(MInstrumentParams, lfoRate) == 68);
static_assert(offsetof(MInstrumentParams, lfoDepth) == 72);
static_assert(offsetof(MInstrumentParams, cc91Value) == 76);
static_assert(offsetof(MInstrumentParams, velocityRangeDb) == 80);
static_assert(offsetof(MInstrumentParams, velocityOffsetDb) == 84);
static_assert(offsetof(MInstrumentParams, reserved88) == 88);
static_assert(offsetof(MInstrumentParams, filterType) == 92);
static_assert(offsetof(MInstrumentParams, filterCutoff) == 96);
static_assert(offsetof(MInstrumentParams, backgroundColour) == 100);
static_assert(offsetof(MInstrumentParams, clipOutput) == 104);
static_assert(offsetof(MInstrumentParams, distortionEnable) == 108);
static_assert(offsetof(MInstrumentParams, distortionDrive) == 112);
static_assert(offsetof(MInstrumentParams, distortionGain) == 116);
static_assert(offsetof(MInstrumentParams, distortionMix) == 120);
static_assert(offsetof(MInstrumentParams, fixedVelocity) == 124);
static_assert(offsetof(MInstrumentParams, cabinetEnable) == 128);
static_assert(offsetof(MInstrumentParams, delaySyncRight) == 132);
static_assert(offsetof(MInstrumentParams, delayEnable) == 136);
static_assert(offsetof(MInstrumentParams, delayTime) == 140);
static_assert(offsetof(MInstrumentParams, delaySyncLeft) == 144);
static_assert(offsetof(MInstrumentParams, delayFeedback) == 148);
static_assert(offsetof(MInstrumentParams, delayMix) == 152);
static_assert(offsetof(MInstrumentParams, chorusEnable) == 156);
static_assert(offsetof(MInstrumentParams, chorusFrequency) == 160);
static_assert(offsetof(MInstrumentParams, chorusMod) == 164);
static_assert(offsetof(MInstrumentParams, chorusMix) == 168);
static_assert(offsetof(MInstrumentParams, reverbEnable) == 172);
static_assert(offsetof(MInstrumentParams, reverbSize) == 176);
static_assert(offsetof(MInstrumentParams, reverbDamping) == 180);
static_assert(offsetof(MInstrumentParams, reverbWidth) == 184);
static_assert(offsetof(MInstrumentParams, reverbMix) == 188);
static_assert(offsetof(MInstrumentParams, reserved192) == 192);

// Every member in order, for the field-by-field copy of a live record (WUDSharedField.h).
template <> struct WUDRecordMembers<MInstrumentParams>
{
    static constexpr auto members = std::make_tuple(
        &MInstrumentParams::chunkFrames, &MInstrumentParams::chunkFramesRequested,
        &MInstrumentParams::sixteenBitSamples, &MInstrumentParams::sixteenBitSamplesRequested,
        &MInstrumentParams::diskStreaming, &MInstrumentParams::diskStreamingRequested,
        &MInstrumentParams::polyphony, &MInstrumentParams::polyphonyRequested,
        &MInstrumentParams::interpolation, &MInstrumentParams::velocityCurve, &MInstrumentParams::voiceMode,
        &MInstrumentParams::glideTime, &MInstrumentParams::gain, &MInstrumentParams::pan,
        &MInstrumentParams::lfoShape, &MInstrumentParams::lfoTarget, &MInstrumentParams::lfoDepthSource,
        &MInstrumentParams::lfoRate, &MInstrumentParams::lfoDepth, &MInstrumentParams::cc91Value,
        &MInstrumentParams::velocityRangeDb, &MInstrumentParams::velocityOffsetDb,
        &MInstrumentParams::reserved88, &MInstrumentParams::filterType, &MInstrumentParams::filterCutoff,
        &MInstrumentParams::backgroundColour, &MInstrumentParams::clipOutput,
        &MInstrumentParams::distortionEnable, &MInstrumentParams::distortionDrive,
        &MInstrumentParams::distortionGain, &MInstrumentParams::distortionMix,
        &MInstrumentParams::fixedVelocity, &MInstrumentParams::cabinetEnable,
        &MInstrumentParams::delaySyncRight, &MInstrumentParams::delayEnable, &MInstrumentParams::delayTime,
        &MInstrumentParams::delaySyncLeft, &MInstrumentParams::delayFeedback, &MInstrumentParams::delayMix,
        &MInstrumentParams::chorusEnable, &MInstrumentParams::chorusFrequency, &MInstrumentParams::chorusMod,
        &MInstrumentParams::chorusMix, &MInstrumentParams::reverbEnable, &MInstrumentParams::reverbSize,
        &MInstrumentParams::reverbDamping, &MInstrumentParams::reverbWidth, &MInstrumentParams::reverbMix,
        &MInstrumentParams::reserved192);
};
