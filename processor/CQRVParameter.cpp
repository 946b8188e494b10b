#include "CQRVParameter.h"

#include "CQRV.h"
#include "MGroup.h"
#include "WUDRoundedMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
constexpr int glideTimeId = 1;
constexpr int filterCutoffId = 10;
// Glide and cutoff spend most of their travel on short times and low cutoffs.
constexpr float lowEndSkew = 0.2f;
constexpr float millisecondsPerSecond = 1000.0f;

// The framework's own skewed mapping (the proportion to the power 1 / skew), but with powers and
// logarithms rounded from double precision: the framework's mapping calls the C library's
// single-precision exp, log and pow, whose results for some host values differ between the Linux
// and the Windows build, and so would the cutoff or glide time they set.
juce::NormalisableRange<float> makeRange(float start, float end, float skew)
{
    if (skew == 1.0f)
        return {start, end};
    return {start, end,
            [skew](float low, float high, float proportion)
            {
                // The framework has clamped the proportion to 0..1.
                const float skewed = proportion > 0.0f ? WUDExp(WUDLog(proportion) / skew) : proportion;
                return low + (high - low) * skewed;
            },
            [skew](float low, float high, float value)
            { return WUDPow(std::clamp((value - low) / (high - low), 0.0f, 1.0f), skew); }};
}

float* groupField(MGroupParams& params, int kind)
{
    switch (kind)
    {
    case 100:
        return &params.gain;
    case 101:
        return &params.attack;
    case 102:
        return &params.decay;
    case 103:
        return &params.sustain;
    case 104:
        return &params.release;
    case 106:
        return &params.pan;
    case 107:
        return &params.tune;
    default:
        return nullptr;
    }
}

// Two threads may apply one parameter at once: the host's thread its new value, a job's end the
// held ones. A thread that read the value before the host changed it may store after the other:
// each therefore reads the value again after storing, and stores again until what it stored is
// in force, so the field ends with the parameter's value whichever thread stores last.
template <typename T, typename Read> void storeInForce(T& field, Read read)
{
    for (T value = read();;)
    {
        WUDStoreField(field, value);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        const T now = read();
        if (std::memcmp(&now, &value, sizeof value) == 0)
            return;
        value = now;
    }
}
} // namespace

bool CQRVEngineParameter::refuseNonNumber(juce::AudioProcessorParameter& parameter)
{
    // The parameter this thread is putting back. Setting it calls back here with the old value,
    // which must not reach the engine: a controller or a load may have moved the engine since.
    thread_local const juce::AudioProcessorParameter* puttingBack = nullptr;
    if (puttingBack == &parameter)
        return true;
    const float value = parameter.getValue();
    if (!std::isnan(value))
    {
        lastNormalised = value;
        return false;
    }
    // Put back without telling anyone: whoever sent the value is told of it by its own call.
    puttingBack = &parameter;
    parameter.setValue(lastNormalised);
    puttingBack = nullptr;
    return true;
}

CQRVParameter::CQRVParameter(CQRV* owner, int id, const juce::String& name, const juce::String& label,
                             float start, float end, float defaultValue, float* field)
    : juce::AudioParameterFloat(
          juce::ParameterID(juce::String(id), 1), name,
          makeRange(start, end, id == glideTimeId || id == filterCutoffId ? lowEndSkew : 1.0f), defaultValue,
          juce::AudioParameterFloatAttributes().withLabel(label)),
      target(field), processor(owner), scale(id == glideTimeId ? millisecondsPerSecond : 1.0f)
{
    refuseNonNumber(*this);
}

void CQRVParameter::valueChanged(float)
{
    if (!refuseNonNumber(*this))
        processor->hostValueChanged(*this);
}

void CQRVParameter::applyToEngine()
{
    if (target == nullptr)
        return;
    storeInForce(*target, [this] { return get() * scale; });
    processor->getInstrument().updateParameters();
}

CQRVBoolParameter::CQRVBoolParameter(CQRV* owner, int id, const juce::String& name, bool defaultValue,
                                     int* field)
    : juce::AudioParameterBool(juce::ParameterID(juce::String(id), 1), name, defaultValue), target(field),
      processor(owner)
{
    refuseNonNumber(*this);
}

void CQRVBoolParameter::valueChanged(bool)
{
    if (!refuseNonNumber(*this))
        processor->hostValueChanged(*this);
}

void CQRVBoolParameter::applyToEngine()
{
    if (target == nullptr)
        return;
    storeInForce(*target, [this] { return get() ? 1 : 0; });
    processor->getInstrument().updateParameters();
}

CQRVGroupParameter::CQRVGroupParameter(CQRV* owner, int kind, const juce::String& name,
                                       const juce::String& label, float start, float end, float defaultValue,
                                       int group)
    : juce::AudioParameterFloat(juce::ParameterID(juce::String(group) + " " + juce::String(kind), 1), name,
                                makeRange(start, end, 1.0f), defaultValue,
                                juce::AudioParameterFloatAttributes().withLabel(label)),
      processor(owner), fieldKind(kind), groupIndex(group)
{
    refuseNonNumber(*this);
}

void CQRVGroupParameter::valueChanged(float)
{
    if (!refuseNonNumber(*this))
        processor->hostValueChanged(*this);
}

void CQRVGroupParameter::applyToEngine()
{
    // On whichever thread the host sets values, the audio thread too: nothing here allocates or
    // waits. The group list cannot change meanwhile: a value applies here only while no load or
    // restore is pending, and such a job waits for the values in flight before it changes the
    // instrument (or applies the values itself).
    if (auto* group = processor->getInstrument().getGroupUnlocked(groupIndex))
        if (float* field = groupField(group->params, fieldKind))
        {
            storeInForce(*field, [this] { return get(); });
            group->updateZones();
        }
}
