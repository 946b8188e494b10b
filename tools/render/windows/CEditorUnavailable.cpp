// The Windows build of the host renders, saves and restores states and prints --info; the editor
// snapshot and its pointer input read and drive an X display, which only the Linux build has.
#include "../CEditorInput.h"
#include "../CEditorSnapshot.h"

namespace
{
const char* const unavailable =
    "editor snapshots and input need the Linux build of qrv-render (an X display)";
}

juce::String CSnapshotEditor(juce::AudioPluginInstance&, const juce::File&, int, const std::function<void()>&,
                             const std::function<juce::String(juce::Component&)>&)
{
    return unavailable;
}

juce::String CPerformEditorGestures(juce::Component&, const juce::Array<CEditorGesture>&)
{
    return unavailable;
}
