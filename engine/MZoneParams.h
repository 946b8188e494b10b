// The settings record of one sample zone. Instrument files store it as one raw block of 608
// bytes, so its layout is fixed byte for byte (little-endian, no padding). Reserved bytes are
// carried through unchanged.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Values of MZoneParams::playMode.
enum WUDPlayMode : int32_t
{
    WUDPlayModeNormal = 0,
    WUDPlayModeOneShot = 1, // note-off is ignored
    WUDPlayModeLoop = 2,
};

// A zone is created with an all-zero record (MZoneParams{}); the first open of its sample and
// then the instrument-file reader fill it.
struct MZoneParams
{
    int32_t rootKey = 0;      // key at which the sample plays at its own pitch
    int32_t keyLow = 0;       // inclusive
    int32_t keyHigh = 0;      // inclusive
    int32_t velocityHigh = 0; // inclusive; the high bound comes first in the record
    int32_t velocityLow = 0;
    int32_t playMode = WUDPlayModeNormal;
    uint64_t start = 0;     // first frame played
    uint64_t end = 0;       // playback stops on reaching this frame, which is not played
    uint64_t loopStart = 0; // first frame of the loop
    uint64_t loopEnd = 0;   // in loop mode reaching this frame continues at loopStart
    float gain = 0.0f;      // dB
    float pan = 0.0f;       // -1 to 1
    float attack = 0.0f;    // ms
    float decay = 0.0f;     // ms
    float sustain = 0.0f;   // dB, 0 or less
    float release = 0.0f;   // ms
    float fineTune = 0.0f;  // cents
    int32_t fixedPitch = 0; // non-zero: does not follow the key
    int32_t ignoreVelocity = 0;
    int32_t exclusiveGroup = 0; // 0 none; else starting it fast-releases zones of the same number
    int32_t loopCrossfade = 0;  // non-zero: crossfade up to 4000 frames before the loop end
    uint8_t reserved100[508] = {};
};

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");
static_assert(std::is_trivially_copyable_v<MZoneParams> && std::is_standard_layout_v<MZoneParams>);
static_assert(sizeof(MZoneParams) == 608);
static_assert(offsetof(MZoneParams, rootKey) == 0);
static_assert(offsetof(MZoneParams, keyLow) == 4);
static_assert(offsetof(MZoneParams, keyHigh) == 8);
static_assert(offsetof(MZoneParams, velocityHigh) == 12);
static_assert(offsetof(MZoneParams, velocityLow) == 16);
static_assert(offsetof(MZoneParams, playMode) == 20);
static_assert(offsetof(MZoneParams, start) == 24);
static_assert(offsetof(MZoneParams, end) == 32);
static_assert(offsetof(MZoneParams, loopStart) == 40);
static_assert(offsetof(MZoneParams, loopEnd) == 48);
static_assert(offsetof(MZoneParams, gain) == 56);
static_assert(offsetof(MZoneParams, pan) == 60);
static_assert(offsetof(MZoneParams, attack) == 64);
static_assert(offsetof(MZoneParams, decay) == 68);
static_assert(offsetof(MZoneParams, sustain) == 72);
static_assert(offsetof(MZoneParams, release) == 76);
static_assert(offsetof(MZoneParams, fineTune) == 80);
static_assert(offsetof(MZoneParams, fixedPitch) == 84);
static_assert(offsetof(MZoneParams, ignoreVelocity) == 88);
static_assert(offsetof(MZoneParams, exclusiveGroup) == 92);
static_assert(offsetof(MZoneParams, loopCrossfade) == 96);
static_assert(offsetof(MZoneParams, reserved100) == 100);
