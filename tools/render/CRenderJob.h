// Renders a hosted plug-in to a WAV file, feeding it MIDI from a file and/or given notes.
#pragma once

#include "CPluginLoader.h"
#include "CRenderOptions.h"

// Returns an error text, or empty after writing the file and printing the levels line.
juce::String CRender(CLoadedPlugin& plugin, const CRenderOptions& options);
