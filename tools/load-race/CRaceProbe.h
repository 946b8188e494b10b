// What the load race's host hears and reads of the plug-in: which output pair sounds and how
// loud, with a note held on the message thread's own blocks, and what the saved state names and
// holds.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

struct CRaceObservation
{
    int playing = -1;              // the output pair (from 0) that sounds loudest; -1 when none sounds
    double levelDb = -200.0;       // that pair's level in its last block, dB full scale (RMS)
    juce::String statePath;        // the instrument the saved state names
    bool stateHasSettings = false; // false while the state holds only what a pending load will bring
    float stateGainDb = 0.0f;      // the gain in the saved instrument record
};

class CRaceProbe
{
public:
    CRaceProbe(juce::AudioPluginInstance& instance, int blockSize);

    // One block of the host's loop, then the message loop, which the plug-in's loads wait for
    // while its editor is open.
    void turn();
    // A few turns, the note started again whenever nothing sounds, then what the host hears in
    // the last block and reads in the state saved after it.
    CRaceObservation observe();

private:
    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    bool sounding = false;
};
