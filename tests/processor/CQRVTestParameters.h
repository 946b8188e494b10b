// Finds a host parameter of the processor by its identifier, as a host addresses it.
#pragma once

#include "CQRV.h"

inline juce::RangedAudioParameter* findParameter(CQRV& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
            ranged != nullptr && ranged->paramID == id)
            return ranged;
    return nullptr;
}
