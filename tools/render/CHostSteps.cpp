/*
 * Turns the --steps text into CHostStep values and runs them. parse splits the text on commas and
 * checks each name and value. CKeepTurning calls the host's loop until a span of the clock has
 * passed. CRunHostSteps walks the steps, carrying from one step to the next one COpenedEditor per
 * instance, the chosen instance and the chosen frame. After every step, an editor moved from
 * another thread ends the run with an error.
 */
#include "CHostSteps.h"

#include "CLoadEndWait.h"

juce::String CHostStep::parse(const juce::String& text, juce::Array<CHostStep>& steps)
{
    juce::StringArray items;
    items.addTokens(text, ",", "");
    for (const auto& item : items)
    {
        // Without a colon the name is the whole item and the value is empty, so "wait" alone
        // reaches the wait check with "" and is refused there for having no digit.
        const auto name = item.upToFirstOccurrenceOf(":", false, false).trim();
        const auto value = item.fromFirstOccurrenceOf(":", false, false).trim();
        CHostStep step;
        // Program numbers count from 0; their upper bound is checked against the instance only
        // when the step runs.
        if (name == "program" && value.containsOnly("0123456789") && value.isNotEmpty())
        {
            step.kind = program;
            step.number = value.getIntValue();
        }
        else if (name == "instance" && value.containsOnly("0123456789") && value.getIntValue() >= 1)
        {
            step.kind = chooseInstance;
            step.number = value.getIntValue();
        }
        else if (name == "frame" && (value == "hosting" || value == "without-run-loop"))
        {
            step.kind = chooseFrame;
            step.frame = value == "hosting" ? CEditorFrame::hosting : CEditorFrame::withoutRunLoop;
        }
        else if (name == "wait" || name == "loaded")
        {
            // Strictly: read loosely, "wait:abc" would be no wait at all.
            if (!value.containsOnly("0123456789.") || !value.containsAnyOf("0123456789") ||
                value.indexOfChar('.') != value.lastIndexOfChar('.') || value.getDoubleValue() > 600.0)
                return "a wait is " + name + ":SECONDS, SECONDS a number from 0 to 600, not " + item;
            // Only values that passed the checks above reach this line. "1.5" waits 1.5 s, while
            // "1.2.3" fails the single-dot test, "." fails for lack of a digit, and "601" fails
            // the upper bound.
            step.kind = name == "wait" ? wait : loaded;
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
            return "a step is program:N, wait:SECONDS, loaded:SECONDS, editor:create, editor:open, "
                   "editor:close, snapshot:FILE, instance:N or frame:hosting|without-run-loop, not " +
                   item;
        steps.add(step);
    }
    return {};
}

void CKeepTurning(double seconds, const std::function<void()>& turn)
{
    // For 0 seconds the loop never runs. A long turn is not cut short, so the last turn may end
    // past the deadline.
    const double end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        turn();
}

juce::String CRunHostSteps(const juce::Array<juce::AudioPluginInstance*>& instances,
                           const juce::Array<CHostStep>& steps, const std::function<void()>& turn)
{
    // One editor for each instance, closed when they go, by an error's return too.
    std::vector<COpenedEditor> editors(static_cast<size_t>(instances.size()));
    // Only the first editor's thread error is reported.
    auto threadError = [&]
    {
        for (const auto& opened : editors)
            if (auto error = opened.threadError(); error.isNotEmpty())
                return error;
        return juce::String();
    };
    // This indexes both instances and editors; steps before any instance:N act on index 0.
    int chosen = 0;
    auto frame = CEditorFrame::hosting;
    for (const auto& step : steps)
    {
        // These are taken before every step, so after instance:N the new choice applies from the
        // next step on.
        auto& instance = *instances[chosen];
        auto& opened = editors[static_cast<size_t>(chosen)];
        switch (step.kind)
        {
        case CHostStep::chooseInstance:
            // N counts from 1: with two instances, instance:2 picks index 1 and instance:3 fails.
            // parse has already refused 0.
            if (step.number > instances.size())
                return "no instance " + juce::String(step.number) + " of " + juce::String(instances.size());
            chosen = step.number - 1;
            break;
        case CHostStep::chooseFrame:
            // Only editors created after this step take the new frame; an editor that is already
            // made keeps its own until editor:close.
            frame = step.frame;
            break;
        case CHostStep::program:
            // parse lets no negative number through, so only the upper bound is checked.
            if (step.number >= instance.getNumPrograms())
                return "no program " + juce::String(step.number);
            instance.setCurrentProgram(step.number);
            break;
        case CHostStep::wait:
            turn(); // once even for wait:0, so that the message loop runs between two steps
            CKeepTurning(step.seconds, turn);
            break;
        case CHostStep::loaded:
            // notAnswered is not an error: the whole time was waited, and the run goes on.
            if (CWaitForLoadEnd(instance, step.seconds, turn) == CLoadEnd::stillPending)
                return "the plug-in's load had not ended after " + juce::String(step.seconds) + " s" +
                       (instances.size() > 1 ? " (instance " + juce::String(chosen + 1) + ")"
                                             : juce::String());
            break;
        case CHostStep::createEditor:
            if (auto error = CCreateEditor(instance, opened, frame); error.isNotEmpty())
                return error;
            break;
        case CHostStep::openEditor:
            if (auto error = COpenEditor(instance, opened, frame); error.isNotEmpty())
                return error;
            break;
        case CHostStep::closeEditor:
            // This is checked before close, since closing drops the thread check and its count
            // with it.
            if (auto error = threadError(); error.isNotEmpty())
                return error;
            opened.close();
            break;
        case CHostStep::snapshot:
            // An editor that was created but not opened has no window, so editor:create followed
            // by snapshot fails here.
            if (opened.window == nullptr)
                return "no editor is open for " + step.file;
            // A relative FILE is taken from the working directory.
            if (auto error = CWriteEditorPng(
                    *opened.editor, juce::File::getCurrentWorkingDirectory().getChildFile(step.file));
                error.isNotEmpty())
                return error;
            break;
        }
        // This also catches a resize from another thread that happens during a wait, a load or a
        // program change.
        if (auto error = threadError(); error.isNotEmpty())
            return error;
    }
    return {};
}
