/*
 * Counts, in an atomic, the watched component's moves and resizes that are heard off the message
 * thread, and turns any nonzero count into an error text. The listener stays registered for the
 * check's whole life.
 */
#include "CEditorThreadCheck.h"

CEditorThreadCheck::CEditorThreadCheck(juce::Component& watched) : component(watched)
{
    component.addComponentListener(this);
}

CEditorThreadCheck::~CEditorThreadCheck()
{
    component.removeComponentListener(this);
}

juce::String CEditorThreadCheck::error() const
{
    const int calls = foreignCalls.load();
    if (calls == 0)
        return {};
    // For example, 2 calls end the text with "(2 times)".
    return "the plug-in moved or resized its editor from a thread other than the host's message thread (" +
           juce::String(calls) + (calls == 1 ? " time)" : " times)");
}

void CEditorThreadCheck::componentMovedOrResized(juce::Component&, bool, bool)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        ++foreignCalls;
}
