#include "CHostSteps.h"

#include "CEditorSnapshot.h"

juce::String CHostStep::parse(const juce::String& text, juce::Array<CHostStep>& steps)
{
    juce::StringArray items;
    items.addTokens(text, ",", "");
    for (const auto& item : items)
    {
        const auto name = item.upToFirstOccurrenceOf(":", false, false).trim();
        const auto value = item.fromFirstOccurrenceOf(":", false, false).trim();
        CHostStep step;
        if (name == "program" && value.containsOnly("0123456789") && value.isNotEmpty())
        {
            step.kind = program;
            step.number = value.getIntValue();
        }
        else if (name == "wait")
        {
            // Strictly: read loosely, "wait:abc" would be no wait at all.
            if (!value.containsOnly("0123456789.") || !value.containsAnyOf("0123456789") ||
                value.indexOfChar('.') != value.lastIndexOfChar('.') || value.getDoubleValue() > 600.0)
                return "a wait is wait:SECONDS, SECONDS a number from 0 to 600, not " + item;
            step.kind = wait;
            step.seconds = value.getDoubleValue();
        }
        else if (name == "editor" && (value == "create" || value == "open" || value == "close"))
            step.kind = value == "create" ? createEditor : value == "open" ? openEditor : closeEditor;
        else if (name == "snapshot" && value.isNotEmpty())
        {
            step.kind = snapshot;
            step.file = value;
        }
        else
            return "a step is program:N, wait:SECONDS, editor:create, editor:open, editor:close or "
                   "snapshot:FILE, not " +
                   item;
        steps.add(step);
    }
    return {};
}

void CKeepTurning(double seconds, const std::function<void()>& turn)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        turn();
}

juce::String CRunHostSteps(juce::AudioPluginInstance& instance, const juce::Array<CHostStep>& steps,
                           const std::function<void()>& turn)
{
    // Closed when it goes, by an error's return too.
    COpenedEditor opened;
    for (const auto& step : steps)
    {
        switch (step.kind)
        {
        case CHostStep::program:
            if (step.number >= instance.getNumPrograms())
                return "no program " + juce::String(step.number);
            instance.setCurrentProgram(step.number);
            break;
        case CHostStep::wait:
            turn(); // once even for wait:0, so that the message loop runs between two steps
            CKeepTurning(step.seconds, turn);
            break;
        case CHostStep::createEditor:
            if (auto error = CCreateEditor(instance, opened); error.isNotEmpty())
                return error;
            break;
        case CHostStep::openEditor:
            if (auto error = COpenEditor(instance, opened); error.isNotEmpty())
                return error;
            break;
        case CHostStep::closeEditor:
            if (auto error = opened.threadError(); error.isNotEmpty())
                return error;
            opened.close();
            break;
        case CHostStep::snapshot:
            if (opened.window == nullptr)
                return "no editor is open for " + step.file;
            if (auto error = CWriteEditorPng(
                    *opened.editor, juce::File::getCurrentWorkingDirectory().getChildFile(step.file));
                error.isNotEmpty())
                return error;
            break;
        }
        if (auto error = opened.threadError(); error.isNotEmpty())
            return error;
    }
    return {};
}
