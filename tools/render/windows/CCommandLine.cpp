// The Windows side of the arguments: argv was converted to the ANSI code page, which turns every
// character outside it into '?', so a bundle, MIDI, state or output path holding one would not be
// found. The wide command line, split by the system by the same rules, keeps every character.
#include "../CCommandLine.h"

// After the framework's headers, which Windows' macros would otherwise break.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

juce::StringArray CCommandLineArguments(int argc, char* argv[])
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
    {
        // Out of memory: the code page's arguments are better than none.
        juce::StringArray arguments;
        for (int i = 1; i < argc; ++i)
            arguments.add(juce::String(argv[i]));
        return arguments;
    }
    juce::StringArray arguments;
    for (int i = 1; i < count; ++i)
        arguments.add(juce::String(wide[i])); // UTF-16, as wchar_t is on Windows
    LocalFree(wide);
    return arguments;
}
