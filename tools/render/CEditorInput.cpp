// --editor-click and --editor-drag: the gestures' texts, and the gestures played on the editor
// through the window system's pointer.
#include "CEditorInput.h"

#include "CPointerInput.h"

namespace
{
// A drag moves in this many steps, as a hand would, so a widget sees a run of drag events.
constexpr int dragSteps = 12;
// Message-loop time after each event, for the plug-in's own event handling to run.
constexpr int settleMs = 40;

void runMessageLoop(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace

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

juce::String CPerformEditorGestures(juce::Component& editor, const juce::Array<CEditorGesture>& gestures)
{
    if (gestures.isEmpty())
        return {};
    if (!editor.isShowing())
        return "the editor is not showing";
    juce::String error;
    auto pointer = COpenPointerInput(error);
    if (pointer == nullptr)
        return error;

    auto moveTo = [&](juce::Point<int> screen)
    {
        pointer->moveTo(screen);
        runMessageLoop(settleMs);
    };
    auto press = [&](bool down)
    {
        pointer->pressFirstButton(down);
        runMessageLoop(settleMs);
    };
    const auto origin = editor.getScreenPosition();
    for (const auto& gesture : gestures)
    {
        moveTo(origin + gesture.from);
        press(true);
        for (int step = 1; step <= dragSteps && gesture.to != gesture.from; ++step)
            moveTo(origin + gesture.from + (gesture.to - gesture.from) * step / dragSteps);
        press(false);
    }
    // The editor's edits reach the engine at once; its refresh follows on the plug-in's timer.
    runMessageLoop(4 * settleMs);
    return {};
}
