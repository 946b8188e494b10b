// The settings record of one group. Instrument files and the plug-in state store it as one raw
// block of 580 bytes, so its layout is fixed byte for byte (little-endian, no padding). Reserved
// bytes are carried through unchanged.
#pragma once

#include "WUDSharedField.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Values of MGroupParams::trigger: what activates the group.
enum WUDGroupTrigger : int32_t
{
    WUDGroupTriggerAlways = 0,
    WUDGroupTriggerChannel = 1,
    WUDGroupTriggerNote = 2, // key switch
    WUDGroupTriggerController = 3,
    WUDGroupTriggerProgram = 4,
    WUDGroupTriggerManual = 5,
};

// Values of MGroupParams::zoneSelection.
enum WUDZoneSelection : int32_t
{
    WUDZoneSelectionStack = 0,
    WUDZoneSelectionRoundRobin = 1,
    WUDZoneSelectionRandomRobin = 2,
    WUDZoneSelectionTotalRandom = 3,
    WUDZoneSelectionUseTime = 4,
};

// Value-initialising the record (MGroupParams{}) gives the settings of a group the engine
// creates: all zero except the envelope scales, the controller number and the full ranges.
struct MGroupParams
{
    int32_t trigger = WUDGroupTriggerAlways;
    int32_t triggerChannel = 0; // MIDI channel 0 to 15
    int32_t triggerKey = 0;
    int32_t triggerController = 1;
    int32_t triggerControllerLow = 0;  // inclusive
    int32_t triggerControllerHigh = 0; // inclusive
    int32_t triggerProgram = 0;
    int32_t zoneSelection = WUDZoneSelectionStack;
    float attack = 1.0f;  // time scale
    float decay = 1.0f;   // time scale
    float sustain = 1.0f; // (x - 1) * 30 dB added to each zone's sustain level
    float release = 1.0f; // time scale
    int32_t keyLow = 0;   // inclusive
    int32_t keyHigh = 127;
    int32_t velocityHigh = 127; // the high bound comes first in the record
    int32_t velocityLow = 0;
    int32_t releaseTrigger = 0; // non-zero: plays on note-off instead of note-on
    float releaseDecay = 0.0f;  // ms over which a release-trigger velocity falls to 0
    float gain = 0.0f;          // dB; -30 or less silences the group
    int32_t muted = 0;
    int32_t output = 0; // output bus 0 to 15 (stereo pair 2 * bus)
    float pan = 0.0f;   // added to every zone's pan
    int32_t active = 0; // 1 while in the instrument's active groups; restored on load
    float tune = 0.0f;  // semitones, may be fractional
    uint8_t reserved96[484] = {};
};

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");
static_assert(std::is_trivially_copyable_v<MGroupParams> && std::is_standard_layout_v<MGroupParams>);
static_assert(sizeof(MGroupParams) == 580);
static_assert(offsetof(MGroupParams, trigger) == 0);
static_assert(offsetof(MGroupParams, triggerChannel) == 4);
static_assert(offsetof(MGroupParams, triggerKey) == 8);
static_assert(offsetof(MGroupParams, triggerController) == 12);
static_assert(offsetof(MGroupParams, triggerControllerLow) == 16);
static_assert(offsetof(MGroupParams, triggerControllerHigh) == 20);
static_assert(offsetof(MGroupParams, triggerProgram) == 24);
static_assert(offsetof(MGroupParams, zoneSelection) == 28);
static_assert(offsetof(MGroupParams, attack) == 32);
static_assert(offsetof(MGroupParams, decay) == 36);
static_assert(offsetof(MGroupParams, sustain) == 40);
static_assert(offsetof(MGroupParams, release) == 44);
static_assert(offsetof(MGroupParams, keyLow) == 48);
static_assert(offsetof(MGroupParams, keyHigh) == 52);
static_assert(offsetof(MGroupParams, velocityHigh) == 56);
static_assert(offsetof(MGroupParams, velocityLow) == 60);
static_assert(offsetof(MGroupParams, releaseTrigger) == 64);
static_assert(offsetof(MGroupParams, releaseDecay) == 68);
static_assert(offsetof(MGroupParams, gain) == 72);
static_assert(offsetof(MGroupParams, muted) == 76);
static_assert(offsetof(MGroupParams, output) == 80);
static_assert(offsetof(MGroupParams, pan) == 84);
static_assert(offsetof(MGroupParams, active) == 88);
static_assert(offsetof(MGroupParams, tune) == 92);
static_assert(offsetof(MGroupParams, reserved96) == 96);

// Every member in order, for the field-by-field copy of a live record (WUDSharedField.h).
template <> struct WUDRecordMembers<MGroupParams>
{
    static constexpr auto members = std::make_tuple(
        &MGroupParams::trigger, &MGroupParams::triggerChannel, &MGroupParams::triggerKey,
        &MGroupParams::triggerController, &MGroupParams::triggerControllerLow,
        &MGroupParams::triggerControllerHigh, &MGroupParams::triggerProgram, &MGroupParams::zoneSelection,
        &MGroupParams::attack, &MGroupParams::decay, &MGroupParams::sustain, &MGroupParams::release,
        &MGroupParams::keyLow, &MGroupParams::keyHigh, &MGroupParams::velocityHigh,
        &MGroupParams::velocityLow, &MGroupParams::releaseTrigger, &MGroupParams::releaseDecay,
        &MGroupParams::gain, &MGroupParams::muted, &MGroupParams::output, &MGroupParams::pan,
        &MGroupParams::active, &MGroupParams::tune, &MGroupParams::reserved96);
};
