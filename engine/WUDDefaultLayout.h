// The built-in player layout of the default instrument, the one that exists before any instrument
// file is loaded: name and group labels, a five-octave keyboard, envelope, volume and pan knobs,
// the all-notes-off button and the first pair's meters, placed over the built-in background.
#pragma once

// 1,036 bytes of ASCII, twelve line feeds, no final line break.
extern const char* const defaultPlayerLayout;
