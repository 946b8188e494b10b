// Command line of qrv-render.
#pragma once

#include "CEditorInput.h"
#include "CHostSteps.h"

#include <juce_core/juce_core.h>

struct CRenderNote
{
    int key = 60;
    int velocity = 100;
    double start = 0.0;  // seconds
    double length = 1.0; // seconds
};

// A --param-raw value, parsed once: unclamped, and nan or infinite as a faulty host may send it.
struct CRawParameter
{
    juce::String key; // id or name
    float value = 0.0f;
};

struct CRenderBusLayout
{
    int bus = 1;         // 1-based
    juce::String layout; // "mono", "stereo", "5.1" or "disabled"
};

struct CRenderOptions
{
    bool info = false;
    juce::String bundle;
    juce::String output;
    juce::String editorPng;                     // snapshot of the editor after the pre-roll
    juce::Array<CEditorGesture> editorGestures; // pointer input on the open editor, in order
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 1.0;
    double preroll = 0.0;
    juce::String midiFile;
    juce::Array<CRenderNote> notes;
    int channel = 1;
    int program = -1;
    juce::String stateIn;
    juce::String stateOut;
    juce::StringPairArray normalisedParams; // id or name -> value 0..1
    juce::StringPairArray textParams;       // id or name -> text in the parameter's own units
    juce::Array<CRawParameter> rawParams;   // in order; a key given again (in any case) keeps its place
    juce::Array<int> pairs;                 // 1-based output pairs to write; empty means all
    bool paramsBeforePreroll = false;
    juce::Array<CRenderBusLayout> busLayouts;
    double busChangeAt = 0.0;     // seconds into the render
    juce::Array<CHostStep> steps; // after the pre-roll
    int instances = 1;            // of the plug-in, in one process; all but the first for steps only

    static juce::String usage();
    // Fills the options from the arguments (without the program name); returns an error text or empty.
    juce::String parse(const juce::StringArray& arguments);
};
