#include "CHostSteps.h"

#include "CEditorWindow.h"
#include "CScreenPixels.h"

#include <memory>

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
        else if (name == "editor" && (value == "open" || value == "close"))
            step.kind = value == "open" ? openEditor : closeEditor;
        else if (name == "snapshot" && value.isNotEmpty())
        {
            step.kind = snapshot;
            step.file = value;
        }
        else
            return "a step is program:N, wait:SECONDS, editor:open, editor:close or snapshot:FILE, not " +
                   item;
        steps.add(step);
    }
    return {};
}

juce::String CRunHostSteps(juce::AudioPluginInstance& instance, const juce::Array<CHostStep>& steps,
                           const std::function<void()>& turn)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<CEditorWindow> window;
    auto close = [&]
    {
        window.reset();
        editor.reset();
    };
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
        {
            const double end = juce::Time::getMillisecondCounterHiRes() + step.seconds * 1000.0;
            do
                turn();
            while (juce::Time::getMillisecondCounterHiRes() < end);
            break;
        }
        case CHostStep::openEditor:
            if (editor != nullptr)
                break;
            if (auto error = CPrepareScreenReading(); error.isNotEmpty())
                return error;
            editor.reset(instance.createEditorIfNeeded());
            if (editor == nullptr)
                return "the plug-in has no editor";
            window = std::make_unique<CEditorWindow>(*editor);
            break;
        case CHostStep::closeEditor:
            close();
            break;
        case CHostStep::snapshot:
            if (editor == nullptr)
                return "no editor is open for " + step.file;
            if (auto error = CWriteEditorPng(
                    *editor, juce::File::getCurrentWorkingDirectory().getChildFile(step.file));
                error.isNotEmpty())
                return error;
            break;
        }
    }
    close();
    return {};
}
