/*
 * Reads the soak's command line into the option fields and supplies the usage text. parse walks
 * the arguments once: a word without "--" is the bundle, and every option takes the next word as
 * its value. It returns the first error text, or empty once a bundle was given.
 */
#include "CSoakOptions.h"

juce::String CSoakOptions::usage()
{
    // The defaults shown are formatted from the same constants the options start with, without
    // decimals.
    return juce::String(
               "usage: qrv-soak BUNDLE [options]\n"
               "Drives the VST3 bundle like a hostile host for a while: audio at real-time pace with random\n"
               "MIDI, block sizes, sample rates and bus layouts; the editor opened, clicked, dragged and\n"
               "closed; valid, damaged and foreign states and program changes from the message thread and\n"
               "from another thread; every parameter automated with ordinary, out-of-range and non-finite\n"
               "values; and now and then a quiet save-restore-save round trip. Needs an X display.\n"
               "  --seconds S        how long to run (default 60)\n"
               "  --minutes M        the same in minutes\n"
               "  --seed N           seed of every random choice (default: from the clock; always printed)\n"
               "  --max-block-ms MS  longest processBlock allowed (default ") +
           juce::String(soakDefaultMaxBlockMs, 0) +
           ")\n"
           "  --max-gap-ms MS    longest silence of the message thread allowed (default " +
           juce::String(soakDefaultMaxGapMs, 0) +
           ")\n"
           "  --folder DIR       write the plug-in's HOME and instrument library there and keep it\n"
           "                     (default: a temporary folder, removed after a run that passed)\n"
           "  --report S         print the figures every S seconds as well (default 60; 0: only at the end)\n"
           "Exit codes: 0 passed, 1 bad arguments, 2 could not set up or load the plug-in, 3 a fault found;\n"
           "a sanitizer ends the run with its own code after its report.\n";
}

juce::String CSoakOptions::parse(const juce::StringArray& arguments)
{
    // Only digits and dots, above zero: "1e3", "-5" and "+2" fail the character test, and "0" or
    // "0.0" fail the sign test.
    auto positiveNumber = [](const juce::String& text, double& into)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789.") || trimmed.getDoubleValue() <= 0.0)
            return false;
        into = trimmed.getDoubleValue();
        return true;
    };
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        const juce::String value = hasValue ? arguments[i + 1] : juce::String();
        double number = 0.0;
        if (!argument.startsWith("--"))
        {
            if (bundle.isNotEmpty())
                return "more than one bundle given: " + argument;
            bundle = argument;
            continue;
        }
        // Every option takes a value, so an option in last place fails here, even an unknown one.
        if (!hasValue)
            return argument + " needs a value";
        // The next word is taken as the value even when it starts with "--": "--folder --seed"
        // sets the folder to "--seed".
        ++i;
        if (argument == "--seconds" || argument == "--minutes")
        {
            if (!positiveNumber(value, number))
                return argument + " needs a positive number";
            // A later --seconds or --minutes overrides an earlier one; "--minutes 1.5" gives 90
            // seconds.
            seconds = argument == "--minutes" ? 60.0 * number : number;
        }
        else if (argument == "--seed")
        {
            // Up to 18 digits: any such number fits the framework's 64-bit reading.
            if (value.isEmpty() || !value.containsOnly("0123456789") || value.length() > 18)
                return "--seed needs a whole number of up to 18 digits";
            // Seed 0 is accepted like any other seed.
            seed = static_cast<std::uint64_t>(value.getLargeIntValue());
            seedGiven = true;
        }
        else if (argument == "--max-block-ms")
        {
            if (!positiveNumber(value, maxBlockMs))
                return "--max-block-ms needs a positive number";
        }
        else if (argument == "--max-gap-ms")
        {
            if (!positiveNumber(value, maxGapMs))
                return "--max-gap-ms needs a positive number";
        }
        else if (argument == "--folder")
            folder = value;
        else if (argument == "--report")
        {
            // A special case because positiveNumber refuses 0. Spaces around it are trimmed, but
            // "0.0" is still refused.
            if (value.trim() == "0")
                reportSeconds = 0.0;
            else if (!positiveNumber(value, reportSeconds))
                return "--report needs a number of seconds";
        }
        else
            return "unknown option " + argument;
    }
    // Options alone, without a bundle, are an error.
    if (bundle.isEmpty())
        return "no bundle given";
    return {};
}
