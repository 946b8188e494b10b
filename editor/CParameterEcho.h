// Tells the host about editor edits of fields that host parameters also write. Without it the
// host keeps the parameter's old value: it shows it, records it in automation and sends it back
// after a project reload, undoing the edit. Each edit is one gesture of its own.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CParameterEcho
{
public:
    explicit CParameterEcho(juce::AudioProcessor& processor);

    // The instrument-wide or effect field of a control id now holds fieldValue (in the field's
    // own units). Ids without a host parameter are ignored.
    void instrumentFieldEdited(int controlId, float fieldValue);
    // The field `kind` (a group control id) of the group at groupIndex now holds fieldValue.
    void groupFieldEdited(int groupIndex, int kind, float fieldValue);

private:
    void send(const juce::String& parameterId, float hostValue);

    juce::HashMap<juce::String, juce::RangedAudioParameter*> parameters;
};
