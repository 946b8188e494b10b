// The render host's arguments as text. Paths may hold any character: on Windows, main's argv has
// them in the ANSI code page, which cannot hold most, so the Windows version
// (windows/CCommandLine.cpp) reads the wide command line instead.
#pragma once

#include <juce_core/juce_core.h>

// The arguments after the program's name.
juce::StringArray CCommandLineArguments(int argc, char* argv[]);
