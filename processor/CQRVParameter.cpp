#include "CQRVParameter.h"

#include "CQRV.h"
#include "MGroup.h"

namespace
{
constexpr int glideTimeId = 1;
constexpr int filterCutoffId = 10;
// Glide and cutoff spend most of their travel on short times and low cutoffs.
constexpr float lowEndSkew = 0.2f;
constexpr float millisecondsPerSecond = 1000.0f;

juce::NormalisableRange<float> makeRange(float start, float end, float skew)
{
    juce::NormalisableRange<float> range(start, end);
    range.skew = skew;
    return range;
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
} // namespace

CQRVParameter::CQRVParameter(CQRV* owner, int id, const juce::String& name, const juce::String& label,
                             float start, float end, float defaultValue, float* field)
    : juce::AudioParameterFloat(
          juce::ParameterID(juce::String(id), 1), name,
          makeRange(start, end, id == glideTimeId || id == filterCutoffId ? lowEndSkew : 1.0f), defaultValue,
          juce::AudioParameterFloatAttributes().withLabel(label)),
      target(field), processor(owner), scale(id == glideTimeId ? millisecondsPerSecond : 1.0f)
{
}

void CQRVParameter::valueChanged(float)
{
    processor->hostValueChanged(*this);
}

void CQRVParameter::applyToEngine()
{
    if (target == nullptr)
        return;
    WUDStoreField(*target, get() * scale);
    processor->getInstrument().updateParameters();
}

CQRVBoolParameter::CQRVBoolParameter(CQRV* owner, int id, const juce::String& name, bool defaultValue,
                                     int* field)
    : juce::AudioParameterBool(juce::ParameterID(juce::String(id), 1), name, defaultValue), target(field),
      processor(owner)
{
}

void CQRVBoolParameter::valueChanged(bool)
{
    processor->hostValueChanged(*this);
}

void CQRVBoolParameter::applyToEngine()
{
    if (target == nullptr)
        return;
    WUDStoreField(*target, get() ? 1 : 0);
    processor->getInstrument().updateParameters();
}

CQRVGroupParameter::CQRVGroupParameter(CQRV* owner, int kind, const juce::String& name,
                                       const juce::String& label, float start, float end, float defaultValue,
                                       int group)
    : juce::AudioParameterFloat(juce::ParameterID(juce::String(group) + " " + juce::String(kind), 1), name,
                                makeRange(start, end, 1.0f), defaultValue,
                                juce::AudioParameterFloatAttributes().withLabel(label)),
      processor(owner), groupIndex(group)
{
}

void CQRVGroupParameter::valueChanged(float)
{
    processor->hostValueChanged(*this);
}

void CQRVGroupParameter::applyToEngine()
{
    juce::StringArray tokens;
    tokens.addTokens(paramID, " ", "");
    if (tokens.isEmpty())
        return;
    const int kind = tokens[tokens.size() - 1].getIntValue();
    auto& instrument = processor->getInstrument();
    if (kind >= 100 && groupIndex >= 0 && groupIndex < instrument.getNumGroups())
        if (auto* group = instrument.getGroup(groupIndex))
            if (float* field = groupField(group->params, kind))
            {
                WUDStoreField(*field, get());
                group->updateZones();
            }
}
