// Renders a hosted plug-in to a WAV file, feeding it MIDI from a file and/or given notes.
#pragma once

#include "CChangeNotices.h"
#include "CPluginLoader.h"
#include "CRenderOptions.h"

// Returns an error text, or empty after writing the file and printing the figures of `notices`
// (heard since the plug-in was made) and the levels line.
juce::String CRender(CLoadedPlugin& plugin, const CRenderOptions& options, const CChangeNotices& notices);
