// --steps: what a host does after the pre-roll, one step after another, on its message thread
// while it keeps processing: asking for programs, opening and closing the editor, waiting, and
// taking pictures of the open editor; choosing what the editors made next attach their views to;
// with more than one instance of the plug-in (--instances), choosing which one the steps that
// follow act on.
#pragma once

#include "CEditorSnapshot.h"

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

struct CHostStep
{
    enum Kind
    {
        program,        // program:N
        wait,           // wait:SECONDS
        loaded,         // loaded:SECONDS
        createEditor,   // editor:create
        openEditor,     // editor:open
        closeEditor,    // editor:close
        snapshot,       // snapshot:FILE.png
        chooseInstance, // instance:N, from 1
        chooseFrame,    // frame:hosting or frame:without-run-loop, in `frame`
    };
    Kind kind = wait;
    int number = 0;
    double seconds = 0.0;
    juce::String file;
    CEditorFrame frame = CEditorFrame::hosting;

    // Steps separated by commas; an error text, or empty with the steps in `steps`.
    static juce::String parse(const juce::String& text, juce::Array<CHostStep>& steps);
};

// Calls `turn` (one step of the host's loop: a block and the message loop) until `seconds` have
// passed; not at all for none.
void CKeepTurning(double seconds, const std::function<void()>& turn);

// Runs the steps on the instances, the first one until a step chooses another, with editors in
// the framework's hosting's window until a step chooses another frame; `turn` is one step of the
// host's loop (a block of each instance and the message loop). Editors still open at the end are
// closed. Returns an error text, or empty; the plug-in resizing its editor from a thread other
// than the message thread is one, and so is a load still pending when a loaded:S step has waited
// S seconds for its end.
juce::String CRunHostSteps(const juce::Array<juce::AudioPluginInstance*>& instances,
                           const juce::Array<CHostStep>& steps, const std::function<void()>& turn);
