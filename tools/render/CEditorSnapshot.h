// --editor-png: opens the hosted plug-in's editor in a real window, lets it settle while the
// plug-in keeps processing, and writes what the window system shows of it to a PNG file
// (CScreenPixels.h says why the pixels come from there).
#pragma once

#include "CEditorThreadCheck.h"
#include "CEditorWindow.h"

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

// The hosted plug-in's editor, the check of the threads it is resized on, and the window it shows
// in. The window holds the editor: it goes first, as it does when the whole goes (members go in
// reverse order).
struct COpenedEditor
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<CEditorThreadCheck> threadCheck;
    std::unique_ptr<CEditorWindow> window;

    void close()
    {
        window.reset();
        threadCheck.reset();
        editor.reset();
    }

    juce::String threadError() const
    {
        return threadCheck != nullptr ? threadCheck->error() : juce::String();
    }
};

// What the editor's view is attached to: the window of the framework's hosting, which offers the
// view the hosting's run loop (one for all views), or a frame of the render host's own that offers
// none (CEditorWithoutRunLoop.h).
enum class CEditorFrame
{
    hosting,
    withoutRunLoop,
};

// Makes the plug-in's editor, into `opened`, without showing it: as a host makes the view to ask
// its size before it builds a window for it. Nothing when it is made already. An error text, or
// empty.
juce::String CCreateEditor(juce::AudioPluginInstance& instance, COpenedEditor& opened,
                           CEditorFrame frame = CEditorFrame::hosting);

// Shows the plug-in's editor in a window on the display, making it first when it is not made yet;
// an error text, or empty.
juce::String COpenEditor(juce::AudioPluginInstance& instance, COpenedEditor& opened,
                         CEditorFrame frame = CEditorFrame::hosting);

// `turn` runs one step of the host's loop (a block and the message loop); it is called until
// settleMs have passed. Then `act`, when given, works on the open editor (the host-side component
// that shows it), and the editor settles again before the snapshot. Returns an error text (act's
// own included), or empty after writing the file.
juce::String CSnapshotEditor(juce::AudioPluginInstance& instance, const juce::File& png, int settleMs,
                             const std::function<void()>& turn,
                             const std::function<juce::String(juce::Component& editor)>& act = {});
