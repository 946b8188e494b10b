// On Linux the arguments arrive as the bytes the caller gave, UTF-8 in practice.
#include "CCommandLine.h"

juce::StringArray CCommandLineArguments(int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    return arguments;
}
