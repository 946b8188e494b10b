// Renders a hosted plug-in to a WAV file, feeding it MIDI from a file and/or given notes.
#pragma once

#include "CChangeNotices.h"
#include "CPluginLoader.h"
#include "CRenderOptions.h"

#include <vector>

// Renders the first of `plugins`; the others are prepared, pre-rolled and processed with it, for
// the steps that act on them. Returns an error text, or empty after writing the file and printing
// the figures of `notices` (heard since the first plug-in was made) and the levels line.
juce::String CRender(std::vector<CLoadedPlugin>& plugins, const CRenderOptions& options,
                     const CChangeNotices& notices);
