/*
 * Counts the notices a hosted plug-in sends its listeners between this object's construction and
 * destruction. audioProcessorChanged counts state marks, and a parameter change counts as an edit
 * only while that parameter's gesture is open, between the begin and end callbacks. The counters
 * are atomic, so the getters and print can read them while callbacks arrive.
 */
#include "CChangeNotices.h"

#include <iostream>

CChangeNotices::CChangeNotices(juce::AudioPluginInstance& heard)
    : instance(heard), inGesture(static_cast<size_t>(heard.getParameters().size()))
{
    // If several parameters are named "Program", the last one found is the one counted.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(1024) == "Program")
            programIndex = parameter->getParameterIndex();
    instance.addListener(this);
}

CChangeNotices::~CChangeNotices()
{
    instance.removeListener(this);
}

void CChangeNotices::print() const
{
    std::cout << "state marked changed: " << stateMarks() << "\n"
              << "parameters edited by the plug-in: " << parameterEdits() << "\n"
              << "program edited by the plug-in: " << programEdits() << std::endl;
}

void CChangeNotices::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.nonParameterStateChanged)
        ++marks;
}

void CChangeNotices::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float)
{
    // Ignores indices outside the parameter list and changes that come outside a gesture.
    if (!juce::isPositiveAndBelow(index, static_cast<int>(inGesture.size())) || !inGesture[(size_t)index])
        return;
    ++edits;
    // A program change counts in edits as well as in programs.
    if (index == programIndex)
        ++programs;
}

void CChangeNotices::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (juce::isPositiveAndBelow(index, static_cast<int>(inGesture.size())))
        inGesture[(size_t)index] = true;
}

void CChangeNotices::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (juce::isPositiveAndBelow(index, static_cast<int>(inGesture.size())))
        inGesture[(size_t)index] = false;
}
