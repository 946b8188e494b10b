/*
 * Makes, shows and photographs the hosted plug-in's editor. CCreateEditor fills a COpenedEditor
 * with the editor and its thread check, and COpenEditor adds the window around that editor.
 * CSnapshotEditor opens one, lets it settle, runs the optional action and lets it settle again,
 * checks the threads, and then writes the PNG. Each call leaves alone any member that is already
 * made.
 */
#include "CEditorSnapshot.h"

#include "CEditorWithoutRunLoop.h"
#include "CHostSteps.h"
#include "CScreenPixels.h"

juce::String CCreateEditor(juce::AudioPluginInstance& instance, COpenedEditor& opened, CEditorFrame frame)
{
    // A second create or open keeps the editor that was made first, so the frame passed now is
    // ignored until a close.
    if (opened.editor != nullptr)
        return {};
    if (auto error = CPrepareScreenReading(); error.isNotEmpty())
        return error;
    if (frame == CEditorFrame::withoutRunLoop)
    {
        juce::String error;
        opened.editor = CMakeEditorWithoutRunLoop(instance, error);
        if (opened.editor == nullptr)
            return error;
    }
    else
        opened.editor.reset(instance.createEditorIfNeeded());
    if (opened.editor == nullptr)
        return "the plug-in has no editor";
    opened.threadCheck = std::make_unique<CEditorThreadCheck>(*opened.editor);
    return {};
}

juce::String COpenEditor(juce::AudioPluginInstance& instance, COpenedEditor& opened, CEditorFrame frame)
{
    if (auto error = CCreateEditor(instance, opened, frame); error.isNotEmpty())
        return error;
    if (opened.window == nullptr)
        opened.window = std::make_unique<CEditorWindow>(*opened.editor);
    return {};
}

juce::String CSnapshotEditor(juce::AudioPluginInstance& instance, const juce::File& png, int settleMs,
                             const std::function<void()>& turn,
                             const std::function<juce::String(juce::Component& editor)>& act)
{
    // This is a local, so the window, the check and the editor go when this returns, on an error's
    // return too.
    COpenedEditor opened;
    if (auto error = COpenEditor(instance, opened); error.isNotEmpty())
        return error;
    const double settleSeconds = settleMs / 1000.0;
    CKeepTurning(settleSeconds, turn);
    if (act)
    {
        if (auto error = act(*opened.editor); error.isNotEmpty())
            return error;
        CKeepTurning(settleSeconds, turn);
    }
    // Moves from other threads during both settle spans count here, not only those during the
    // snapshot.
    if (auto error = opened.threadError(); error.isNotEmpty())
        return error;
    return CWriteEditorPng(*opened.editor, png);
}
