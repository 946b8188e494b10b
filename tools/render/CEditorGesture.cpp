// The gesture texts of --editor-click and --editor-drag, apart from the X input so that every
// build of the host reads its options the same way.
#include "CEditorInput.h"

bool CEditorGesture::parse(const juce::String& text, bool drag, CEditorGesture& gesture)
{
    juce::StringArray fields;
    fields.addTokens(text, ",", "");
    if (fields.size() != (drag ? 4 : 2))
        return false;
    for (const auto& field : fields)
        if (!field.trim().containsOnly("-0123456789") || field.trim().isEmpty())
            return false;
    gesture.from = {fields[0].getIntValue(), fields[1].getIntValue()};
    gesture.to = gesture.from;
    if (drag)
        gesture.to += juce::Point<int>(fields[2].getIntValue(), fields[3].getIntValue());
    return true;
}
