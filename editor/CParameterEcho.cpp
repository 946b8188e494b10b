/*
 * Maps host parameter IDs to the processor's ranged parameters once at construction. For each
 * field edit it builds the matching ID and sends the value to the host, normalised, as a single
 * gesture.
 */
#include "CParameterEcho.h"

namespace
{
constexpr int glideTimeId = 1;
// The host's "Glide Time" is in seconds; the field holds milliseconds.
constexpr float fieldUnitsPerSecond = 1000.0f;
} // namespace

CParameterEcho::CParameterEcho(juce::AudioProcessor& processor)
{
    // IDs are text: a control id such as "1" for instrument fields, or "index kind" such as "2 5"
    // for group fields.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            parameters.set(ranged->paramID, ranged);
}

void CParameterEcho::instrumentFieldEdited(int controlId, float fieldValue)
{
    // A 250 ms glide field is sent as 0.25 seconds.
    send(juce::String(controlId), controlId == glideTimeId ? fieldValue / fieldUnitsPerSecond : fieldValue);
}

void CParameterEcho::groupFieldEdited(int groupIndex, int kind, float fieldValue)
{
    send(juce::String(groupIndex) + " " + juce::String(kind), fieldValue);
}

void CParameterEcho::send(const juce::String& parameterId, float hostValue)
{
    // The HashMap returns a null pointer for an ID it does not hold, so unknown fields are
    // skipped.
    auto* parameter = parameters[parameterId];
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(parameter->convertTo0to1(hostValue));
    parameter->endChangeGesture();
}
