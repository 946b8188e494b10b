// Pointer input for the editor on Windows is not built: the snapshot shows the editor as it opens.
#include "../CEditorInput.h"

juce::String CPerformEditorGestures(juce::Component&, const juce::Array<CEditorGesture>& gestures)
{
    if (gestures.isEmpty())
        return {};
    return "editor input needs the Linux build of qrv-render (an X display)";
}
