/*
 * Moves values between layout widgets and the engine's settings records, keyed by control id. An
 * edit from a knob or fader runs through setControlValue's chain in a fixed order: instrument
 * values, effect values, group values, then controller messages. The first setter that knows the
 * id converts the position, stores it with WUDStoreField and runs any recomputation it needs;
 * combo boxes go through setChoice in the same way. Refreshes take the opposite path, loading
 * fields with WUDLoadField and turning them back into positions, indices or toggle states. Each
 * public widget entry first returns early when isEngineBusy reports pending jobs.
 */
#include "CControlBinding.h"

#include "CQRV.h"
#include "MGroup.h"
#include "MMidiEvent.h"

#include <cmath>

namespace
{
// The widget property that holds the control id, read only by controlIdOf.
const juce::Identifier controlProperty("2");

// Instrument value ids on knobs and faders.
enum InstrumentId
{
    // Ids 1 to 11 go to setInstrumentValue and to the first switch of getControlValue; they
    // overlap instrument choice ids 1 to 7, which only combo boxes reach.
    glideTimeId = 1,
    gainId = 2,
    panId = 3,
    lfoRateId = 4,
    lfoDepthId = 5,
    cc91Id = 6,
    velocityRangeId = 7,
    velocityOffsetId = 8,
    pitchBendId = 9,
    filterCutoffId = 10,
    fixedVelocityId = 11,
};

// Group value ids on knobs and faders, group choices on combo boxes and group switches on buttons.
enum GroupId
{
    // Buttons reuse 100 to 102 as group switches and combo boxes reuse them as group choices, so
    // the kind of widget decides which meaning applies.
    groupGainId = 100,
    groupAttackId = 101,
    groupDecayId = 102,
    groupSustainId = 103,
    groupReleaseId = 104,
    groupReleaseDecayId = 105,
    groupPanId = 106,
    groupTuneId = 107,
};

// Knobs and faders on ids 200 to 399 stand for controller id - 200; MIDI has controllers 0 to 127.
constexpr int firstControllerId = 200;
// Id 327 maps to controller 127.
constexpr int lastControllerId = 399;
// Scales positions 0 to 1 to data bytes for controllers and for the fixed velocity.
constexpr int maxDataByte = 127;

// Levels in dB: instrument and group gain, velocity range and velocity offset.
constexpr float gainLow = -30.0f, gainHigh = 6.0f;
// Velocity range and velocity offset top out at 0 dB: position 1 gives 0 and position 0 gives the
// low value.
constexpr float velocityRangeLow = -60.0f;
constexpr float velocityOffsetLow = -30.0f;
constexpr double msPerPosition = 1000.0;    // glide time and release decay
constexpr double lfoRatePerPosition = 20.0; // Hz
// At x = 0 the stored rate is (0 + 0.001) * 20 = 0.02 Hz.
constexpr double lfoRateFloor = 0.001;      // keeps the LFO moving at position 0
constexpr double tuneSemitones = 24.0;      // a tune knob spans an octave either way
constexpr double envelopeScaleSpan = 2.0;   // group envelope scales run 0 to 2
// Group output choices above this are stored as this bus.
constexpr int highestOutputBus = 15;
constexpr double skewedKnobFactor = 0.2; // glide and cutoff: the value is the knob's travel^5
// Positions beyond this, which no widget gives, could not be converted to the fields' types.
constexpr double largestPosition = 1.0e6;

// Position 1 maps to high when high is positive, otherwise to 0, and each unit of position spans
// abs(high - low). For gain (-30 to 6), 0.5 gives -12 dB; for velocity range (-60 to 0), 0.5 gives
// -30 dB.
float positionToValue(float position, float low, float high)
{
    return (position - 1.0f) * std::abs(high - low) + (high > 0.0f ? high : 0.0f);
}

// The inverse of positionToValue for the same bounds: a gain of 0 dB gives -6 / 36 + 1 = 0.8333,
// which is the gain knob's default.
float valueToPosition(float value, float low, float high)
{
    return (high > 0.0f ? value - high : value) / std::abs(high - low) + 1.0f;
}

// Effect values: the field is the position itself.
struct EffectField
{
    // A knob or fader id, from 400 up, clear of the controller range.
    int id;
    // The instrument record's float, which stores the position unchanged.
    float MInstrumentParams::*field;
    // Where a double-click returns the knob, through getDefaultControlValue.
    double defaultPosition;
};

// findEffect searches this table linearly; each id appears once, so the first match is the only
// one.
constexpr EffectField effectFields[] = {
    {400, &MInstrumentParams::distortionDrive, 0.5}, {401, &MInstrumentParams::distortionGain, 0.5},
    {402, &MInstrumentParams::distortionMix, 0.5},   {405, &MInstrumentParams::delayTime, 0.25},
    {406, &MInstrumentParams::delayFeedback, 0.3},   {407, &MInstrumentParams::delayMix, 0.5},
    {408, &MInstrumentParams::chorusFrequency, 0.5}, {409, &MInstrumentParams::chorusMod, 0.5},
    {410, &MInstrumentParams::chorusMix, 0.5},       {411, &MInstrumentParams::reverbSize, 0.5},
    {412, &MInstrumentParams::reverbDamping, 0.5},   {413, &MInstrumentParams::reverbWidth, 0.5},
    {414, &MInstrumentParams::reverbMix, 0.5},
};

// Null for ids outside the table, which lets setControlValue's chain go on and lets
// getControlValue fall through to the groups.
const EffectField* findEffect(int id)
{
    for (const auto& effect : effectFields)
        if (effect.id == id)
            return &effect;
    return nullptr;
}

// The group field of an id, const or not as the record is.
template <typename Params> auto groupField(Params& params, int id) -> decltype(&params.gain)
{
    // The return type follows &params.gain, so a writable record gives a float pointer and a const
    // record gives a const one. A default-built probe can therefore test whether an id names a
    // group value.
    switch (id)
    {
    case groupGainId:
        return &params.gain;
    case groupAttackId:
        return &params.attack;
    case groupDecayId:
        return &params.decay;
    case groupSustainId:
        return &params.sustain;
    case groupReleaseId:
        return &params.release;
    case groupReleaseDecayId:
        return &params.releaseDecay;
    case groupPanId:
        return &params.pan;
    case groupTuneId:
        return &params.tune;
    default:
        return nullptr;
    }
}

// Group values, computed once in double precision.
double groupValueFromPosition(int id, double x)
{
    // Gain runs -30 to 6 dB; release decay takes 1000 ms per unit; pan runs -1 to 1; tune runs -12
    // to 12 semitones, so 0.75 gives 6; the envelope scales run 0 to 2, so 0.5 gives 1.
    switch (id)
    {
    case groupGainId:
        return (x - 1.0) * (gainHigh - gainLow) + gainHigh;
    case groupReleaseDecayId:
        return x * msPerPosition;
    case groupPanId:
        return (x - 0.5) * 2.0;
    case groupTuneId:
        return (x - 0.5) * tuneSemitones;
    default: // envelope scales
        return x * envelopeScaleSpan;
    }
}

// The exact inverse of groupValueFromPosition: a tune of -12 gives 0, a pan of 0 gives 0.5 and a
// gain of 0 dB gives 0.8333.
double groupPositionFromValue(int id, double value)
{
    switch (id)
    {
    case groupGainId:
        return (value - gainHigh) / (gainHigh - gainLow) + 1.0;
    case groupReleaseDecayId:
        return value / msPerPosition;
    case groupPanId:
        return (value + 1.0) * 0.5;
    case groupTuneId:
        return (value + tuneSemitones / 2.0) / tuneSemitones;
    default:
        return value / envelopeScaleSpan;
    }
}

template <typename Params> auto instrumentChoice(Params& params, int id) -> decltype(&params.interpolation)
{
    // Combo-box ids of instrument choices. Ids 200 and 201 coincide with controller and
    // effect-switch ids, which only other kinds of widget reach.
    switch (id)
    {
    case 1:
        return &params.interpolation;
    case 2:
        return &params.velocityCurve;
    case 3:
        return &params.voiceMode;
    case 4:
        return &params.lfoShape;
    case 5:
        return &params.lfoTarget;
    case 6:
        return &params.lfoDepthSource;
    case 7:
        return &params.filterType;
    case 200:
        return &params.delaySyncLeft;
    case 201:
        return &params.delaySyncRight;
    default:
        return nullptr;
    }
}

// Choices that change derived values: the LFO's shape, the filter and the delay's divisions.
bool choiceNeedsRecompute(int id)
{
    // Every other choice is stored without calling updateParameters.
    return id == 4 || id == 7 || id == 200 || id == 201;
}

template <typename Params> auto groupChoice(Params& params, int id) -> decltype(&params.trigger)
{
    // setChoice holds id 102, the output bus, to at most 15.
    switch (id)
    {
    case 100:
        return &params.trigger;
    case 101:
        return &params.zoneSelection;
    case 102:
        return &params.output;
    default:
        return nullptr;
    }
}

// The instrument and group name labels take each byte of a name as one character (ISO 8859-1),
// while the active-groups label decodes names as UTF-8: names in ASCII show alike in both.
juce::String byteText(const std::string& bytes)
{
    // Each byte becomes the character of the same code point, so byte 233 gives U+00E9 rather than
    // being read as part of a UTF-8 sequence.
    juce::String text;
    // Room for two bytes per input byte, which is enough for any character below 256 in UTF-8.
    text.preallocateBytes(2 * bytes.size());
    for (const unsigned char byte : bytes)
        text += static_cast<juce::juce_wchar>(byte);
    return text;
}
} // namespace

std::int32_t* CControlBinding::effectSwitchField(MInstrumentParams& params, int id)
{
    // Buttons 200 to 204. getSwitchState checks these before the group switches and needs no group
    // for them.
    switch (id)
    {
    case 200:
        return &params.distortionEnable;
    case 201:
        return &params.delayEnable;
    case 202:
        return &params.chorusEnable;
    case 203:
        return &params.reverbEnable;
    case 204:
        return &params.cabinetEnable;
    default:
        return nullptr;
    }
}

// The echo is built on the same processor, so host notifications go to the processor whose
// instrument is being edited.
CControlBinding::CControlBinding(CQRV& owner) : processor(owner), echo(owner) {}

int CControlBinding::controlIdOf(const juce::Component& widget)
{
    // A missing property is a void var, which is neither int nor string, so it gives noControl.
    const auto& property = widget.getProperties()[controlProperty];
    if (property.isInt())
        return static_cast<int>(property);
    if (property.isString())
    {
        const auto text = property.toString();
        const int value = text.getIntValue();
        // The round trip accepts only text that is exactly a decimal integer. "12" gives 12, but
        // "012" and "abc" parse to 12 and 0, whose text differs, so both give noControl.
        return juce::String(value) == text ? value : noControl;
    }
    return noControl;
}

bool CControlBinding::isEngineBusy() const
{
    return processor.hasPendingJobs();
}

MInstrument& CControlBinding::instrument() const
{
    return processor.getInstrument();
}

juce::Array<MGroup*> CControlBinding::getTargetGroups(const CGroupMask& mask) const
{
    juce::Array<MGroup*> groups;
    // Mask bits past the instrument's group count are ignored, and so are indices for which
    // getGroup returns null.
    const int named = juce::jmin(instrument().getNumGroups(), mask.end());
    for (int index = 0; index < named; ++index)
        if (mask.names(index))
            if (auto* group = instrument().getGroup(index))
                groups.add(group);
    // When no named group is found, the selected group is used; the result is empty only when no
    // group is selected either.
    if (groups.isEmpty())
        if (auto* selected = instrument().getSelectedGroup())
            groups.add(selected);
    return groups;
}

MGroup* CControlBinding::getTargetGroup(const CGroupMask& mask) const
{
    // Array::getFirst yields null for an empty array, so callers get null when no group is
    // targeted.
    return getTargetGroups(mask).getFirst();
}

void CControlBinding::setControlValue(const juce::Array<MGroup*>& groups, int id, double position)
{
    // Drops NaN, infinities and positions past 1e6, which keeps later products such as x * 127
    // inside an int.
    if (!std::isfinite(position) || std::abs(position) > largestPosition)
        return;
    // The first setter that knows the id handles it, and an id that none of them knows does
    // nothing. Their ranges do not overlap: 1 to 11, 400 to 414, 100 to 107 and 200 to 399.
    setInstrumentValue(id, position) || setEffectValue(id, position) || setGroupValue(groups, id, position) ||
        sendController(id, position);
}

bool CControlBinding::setInstrumentValue(int id, double x)
{
    auto& params = instrument().params;
    // positionToValue takes floats, so the float position feeds the gain and velocity conversions.
    const auto xf = static_cast<float>(x);
    // The host hears of the edit first: its parameter writes the field too, in its own rounding,
    // which the exact value below then replaces.
    auto writeFloat = [&](float& field, double value, bool recompute)
    {
        echo.instrumentFieldEdited(id, static_cast<float>(value));
        WUDStoreField(field, static_cast<float>(value));
        if (recompute)
            instrument().updateParameters();
    };
    // Integer fields are not echoed to the host. The cast truncates toward zero, so a
    // velocity-range position of 0.51 gives -29.4, stored as -29.
    auto writeInt = [&](int32_t& field, float value, bool recompute)
    {
        WUDStoreField(field, static_cast<int32_t>(value));
        if (recompute)
            instrument().updateParameters();
    };

    switch (id)
    {
    case glideTimeId:
        // Glide time in ms, so 0.5 gives 500; abs keeps a negative position from storing a
        // negative time.
        writeFloat(params.glideTime, std::abs(x * msPerPosition), false);
        return true;
    case gainId:
        writeFloat(params.gain, positionToValue(xf, gainLow, gainHigh), true);
        return true;
    case panId:
        writeFloat(params.pan, (x - 0.5) * 2.0, true);
        return true;
    case lfoRateId:
        // Position 1 gives 1.001 * 20 = 20.02 Hz.
        writeFloat(params.lfoRate, std::abs(x + lfoRateFloor) * lfoRatePerPosition, true);
        return true;
    case lfoDepthId:
        writeFloat(params.lfoDepth, std::abs(x), false);
        return true;
    case cc91Id:
        writeFloat(params.cc91Value, std::abs(x), false);
        return true;
    case velocityRangeId:
        // Stored as whole dB, using 0 dB as the top.
        writeInt(params.velocityRangeDb, positionToValue(xf, velocityRangeLow, 0.0f), true);
        return true;
    case velocityOffsetId:
        writeInt(params.velocityOffsetDb, positionToValue(xf, velocityOffsetLow, 0.0f), true);
        return true;
    case pitchBendId:
        // Pitch bend goes through the instrument's setter rather than a field and is not echoed;
        // 0.5 is the centre, and 0 and 1 give -1 and 1.
        instrument().setPitchBend(static_cast<float>((x - 0.5) * 2.0));
        return true;
    case filterCutoffId:
        // The cutoff stores the raw position; the knob's skew shapes how that position moves.
        writeFloat(params.filterCutoff, x, true);
        return true;
    case fixedVelocityId:
        // A position of 0.5 gives 63.5, which the cast stores as 63.
        writeInt(params.fixedVelocity, static_cast<float>(x * maxDataByte), false);
        return true;
    default:
        return false;
    }
}

bool CControlBinding::setEffectValue(int id, double x)
{
    // Effect positions are stored unconverted and echoed first, like writeFloat, and every edit
    // recomputes.
    const auto* effect = findEffect(id);
    if (effect == nullptr)
        return false;
    const auto value = static_cast<float>(x);
    echo.instrumentFieldEdited(id, value);
    WUDStoreField(instrument().params.*(effect->field), value);
    instrument().updateParameters();
    return true;
}

bool CControlBinding::setGroupValue(const juce::Array<MGroup*>& groups, int id, double x)
{
    // A default-built record serves only to ask groupField whether the id is a group value, before
    // anything is converted.
    const MGroupParams probe;
    if (groupField(probe, id) == nullptr)
        return false;
    // Converted once, so every target group gets the same float.
    const auto value = static_cast<float>(groupValueFromPosition(id, x));
    // Group order, which is the list's order; the host knows groups by their index.
    for (int index = 0, count = instrument().getNumGroups(); index < count; ++index)
    {
        auto* group = instrument().getGroup(index);
        // Listed groups that the instrument no longer holds are skipped; contains is linear, so
        // the cost is the number of groups times the number of targets.
        if (group == nullptr || !groups.contains(group))
            continue;
        echo.groupFieldEdited(index, id, value);
        WUDStoreField(*groupField(group->params, id), value);
        // A voice reads the tune when it starts; everything else is derived into the zones.
        if (id != groupTuneId)
            group->updateZones();
    }
    return true;
}

bool CControlBinding::sendController(int id, double x)
{
    // Id 200 becomes controller 0, and a position of 0.5 becomes round(63.5) = 64, whereas the
    // fixed velocity truncates to 63. Ids outside the range return false, which ends the chain
    // with nothing done.
    if (id < firstControllerId || id > lastControllerId)
        return false;
    // The engine refuses numbers past MIDI's last controller and values no data byte holds; the
    // caller has held x to where the product fits an int.
    instrument().addMidiEvent(WUDMidiController, 0, id - firstControllerId,
                              static_cast<int>(std::round(x * maxDataByte)), -1);
    return true;
}

double CControlBinding::getControlValue(const MGroup* group, int id) const
{
    const auto& params = instrument().params;
    // Each case inverts its setter; for example, a glide time of 500 ms reads back as 0.5.
    switch (id)
    {
    case glideTimeId:
        return WUDLoadField(params.glideTime) / msPerPosition;
    case gainId:
        return valueToPosition(WUDLoadField(params.gain), gainLow, gainHigh);
    case panId:
        return (WUDLoadField(params.pan) + 1.0) * 0.5;
    case lfoRateId:
        // A position of 0 stored 0.02 Hz, which reads back as 0.001.
        return WUDLoadField(params.lfoRate) / lfoRatePerPosition;
    case lfoDepthId:
        return WUDLoadField(params.lfoDepth);
    case cc91Id:
        return WUDLoadField(params.cc91Value);
    case velocityRangeId:
        return valueToPosition(static_cast<float>(WUDLoadField(params.velocityRangeDb)), velocityRangeLow,
                               0.0f);
    case velocityOffsetId:
        return valueToPosition(static_cast<float>(WUDLoadField(params.velocityOffsetDb)), velocityOffsetLow,
                               0.0f);
    case pitchBendId:
        // Maps a bend of -1 to 1 back to a position of 0 to 1.
        return instrument().getPitchBend() * 0.5 + 0.5;
    case filterCutoffId:
        return WUDLoadField(params.filterCutoff);
    case fixedVelocityId:
        return WUDLoadField(params.fixedVelocity) / static_cast<double>(maxDataByte);
    default:
        break;
    }
    // Ids outside the switch try the effect table, then the group fields of the given group; no
    // group or no match gives 0.
    if (const auto* effect = findEffect(id))
        return WUDLoadField(params.*(effect->field));
    if (group != nullptr)
        if (const float* field = groupField(group->params, id))
            return groupPositionFromValue(id, WUDLoadField(*field));
    return 0.0;
}

double CControlBinding::getDefaultControlValue(int id)
{
    // 0.5 centres glide, pan and bend; a gain of 0.8333 is 0 dB; velocity offset and cutoff
    // default to the top.
    switch (id)
    {
    case glideTimeId:
    case panId:
    case pitchBendId:
        return 0.5;
    case gainId:
        return valueToPosition(0.0f, gainLow, gainHigh);
    case lfoRateId:
    case lfoDepthId:
    case cc91Id:
    case velocityRangeId:
        return 0.0;
    case velocityOffsetId:
    case filterCutoffId:
        return 1.0;
    case groupGainId:
        return groupPositionFromValue(groupGainId, 0.0);
    case groupAttackId:
    case groupDecayId:
    case groupSustainId:
    case groupReleaseId:
    case groupPanId:
    case groupTuneId:
        return 0.5;
    case groupReleaseDecayId:
        return 0.0;
    default:
        break;
    }
    if (const auto* effect = findEffect(id))
        return effect->defaultPosition;
    // refreshKnob reads a negative result as having no double-click value.
    return -1.0;
}

bool CControlBinding::isChoiceId(int id)
{
    // Default records, used only to test whether either table maps the id.
    const MInstrumentParams instrumentProbe;
    const MGroupParams groupProbe;
    return instrumentChoice(instrumentProbe, id) != nullptr || groupChoice(groupProbe, id) != nullptr;
}

void CControlBinding::setChoice(const juce::Array<MGroup*>& groups, int id, int index)
{
    // A box with nothing selected has no choice to store.
    if (index < 0)
        return;
    // Instrument choices are checked first, so ids 1 to 7, 200 and 201 never reach the groups.
    if (auto* field = instrumentChoice(instrument().params, id))
    {
        WUDStoreField(*field, index);
        if (choiceNeedsRecompute(id))
            instrument().updateParameters();
        return;
    }
    // Every target group gets the choice; output indices above 15 are stored as 15, so index 20
    // becomes bus 15.
    for (auto* group : groups)
        if (auto* field = groupChoice(group->params, id))
            WUDStoreField(*field, id == 102 ? juce::jmin(index, highestOutputBus) : index);
}

int CControlBinding::getChoice(const MGroup* group, int id) const
{
    // Returns -1 when the id is no choice, or when it is a group choice and the group is null.
    if (auto* field = instrumentChoice(instrument().params, id))
        return WUDLoadField(*field);
    if (group != nullptr)
        if (auto* field = groupChoice(group->params, id))
            return WUDLoadField(*field);
    return -1;
}

std::optional<bool> CControlBinding::getSwitchState(const MGroup* group, int id) const
{
    // Effect switches ignore the group argument.
    if (const auto* field = effectSwitchField(instrument().params, id))
        return WUDLoadField(*field) != 0;
    if (group == nullptr)
        return std::nullopt;
    switch (id)
    {
    case 100:
        return WUDLoadField(group->params.releaseTrigger) != 0;
    case 101:
        return WUDLoadField(group->params.muted) != 0;
    case 102:
        // Reads the instrument's active state rather than a group field.
        return instrument().isGroupActive(group);
    default:
        return std::nullopt;
    }
}

void CControlBinding::positionChanged(juce::Component& knobOrFader, double position)
{
    // Edits made during a load or restore are dropped, not queued.
    if (isEngineBusy())
        return;
    // The widget's own mask picks the groups, and its id property picks the field.
    setControlValue(getTargetGroups(CGroupMask::of(knobOrFader)), controlIdOf(knobOrFader), position);
}

void CControlBinding::choiceChanged(juce::ComboBox& box)
{
    if (isEngineBusy())
        return;
    // getSelectedItemIndex is -1 when nothing is selected, and setChoice ignores that.
    setChoice(getTargetGroups(CGroupMask::of(box)), controlIdOf(box), box.getSelectedItemIndex());
}

void CControlBinding::refreshKnob(juce::Slider& knob) const
{
    if (isEngineBusy())
        return;
    const int id = controlIdOf(knob);
    // Only these two ids get a skew, and it is set again on each refresh.
    if (id == glideTimeId || id == filterCutoffId)
        knob.setSkewFactor(skewedKnobFactor, false);
    // A value that is not a number never equals itself: a slider given one would tell itself of
    // the change for ever.
    const double position = getControlValue(getTargetGroup(CGroupMask::of(knob)), id);
    if (std::isfinite(position))
        knob.setValue(position, juce::dontSendNotification);
    const double restore = getDefaultControlValue(id);
    // Alt-double-click restores the default; ids without a default turn the feature off, and the 0
    // passed with them is never used.
    knob.setDoubleClickReturnValue(restore >= 0.0, restore >= 0.0 ? restore : 0.0,
                                   juce::ModifierKeys::altModifier);
}

std::optional<float> CControlBinding::getFaderPosition(juce::Component& fader) const
{
    if (isEngineBusy())
        return std::nullopt;
    // Reads the value the same way refreshKnob does, but leaves moving the fader to the caller.
    const double position = getControlValue(getTargetGroup(CGroupMask::of(fader)), controlIdOf(fader));
    if (!std::isfinite(position))
        return std::nullopt;
    return static_cast<float>(position);
}

void CControlBinding::refreshComboBox(juce::ComboBox& box) const
{
    const int id = controlIdOf(box);
    if (isEngineBusy() || !isChoiceId(id))
        return;
    const MGroupParams groupProbe;
    // Group choices need a target group; without one, the box keeps its current selection rather
    // than showing -1.
    const bool groupChoiceId = groupChoice(groupProbe, id) != nullptr;
    const auto* group = groupChoiceId ? getTargetGroup(CGroupMask::of(box)) : nullptr;
    if (groupChoiceId && group == nullptr)
        return;
    box.setSelectedItemIndex(getChoice(group, id), juce::dontSendNotification);
}

void CControlBinding::refreshButton(juce::Button& button) const
{
    if (isEngineBusy())
        return;
    const int id = controlIdOf(button);
    // Only group switches look up a target group; effect switches and unknown ids pass null.
    const bool groupSwitch = id >= 100 && id <= 102;
    const auto state = getSwitchState(groupSwitch ? getTargetGroup(CGroupMask::of(button)) : nullptr, id);
    // An empty result leaves the button's state unchanged.
    if (state.has_value())
        button.setToggleState(*state, juce::dontSendNotification);
}

void CControlBinding::refreshInstrumentLabel(juce::Label& label) const
{
    // Only a label with id 1 shows the instrument's name.
    if (!isEngineBusy() && controlIdOf(label) == 1)
        label.setText(byteText(instrument().name), juce::dontSendNotification);
}

void CControlBinding::refreshGroupLabel(juce::Label& label)
{
    if (isEngineBusy())
        return;
    const int id = controlIdOf(label);
    if (id == 2)
    {
        // Selecting group 0 here changes the instrument from within a refresh, which is why this
        // method is not const.
        if (instrument().getSelectedGroup() == nullptr && instrument().getNumGroups() > 0)
            instrument().selectGroup(0);
        if (const auto* selected = instrument().getSelectedGroup())
            label.setText(byteText(selected->name), juce::dontSendNotification);
    }
    else if (id == 3)
    {
        // Each active group's name is followed by a space; with no active groups, the label gets
        // empty text.
        juce::String names;
        for (int index = 0; index < instrument().getNumGroups(); ++index)
            if (const auto* group = instrument().getGroup(index);
                group != nullptr && instrument().isGroupActive(group))
                names << juce::String(juce::CharPointer_UTF8(group->name.c_str())) << " ";
        label.setText(names, juce::dontSendNotification);
    }
}
