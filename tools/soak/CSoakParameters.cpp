/*
 * Sorts the hosted plug-in's parameters into three lists by name, then draws one parameter and,
 * separately, one value per call from the caller's 64-bit generator. The constructor reads every
 * name once. After that, pick and describe only read the lists, so the chosen parameter never
 * depends on the value drawn for it or the reverse.
 */
#include "CSoakParameters.h"

#include <limits>

// Draws kind in 0..99 and maps it to bands. 0-8 give NaN, 9-15 +infinity and 16-22 -infinity.
// 23-26 give an exact end: kinds 24 and 26 give 0, kinds 23 and 25 give 1. 27-36 give one entry of
// the table, and 37-99 a uniform value in [0, 1). So 23 values in 100 carry nonFinite.
CSoakValue CSoakPickValue(std::mt19937_64& random)
{
    const auto unit = [&] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); };
    const int kind = static_cast<int>(random() % 100);
    if (kind < 9)
        return {std::numeric_limits<float>::quiet_NaN(), true};
    if (kind < 16)
        return {std::numeric_limits<float>::infinity(), true};
    if (kind < 23)
        return {-std::numeric_limits<float>::infinity(), true};
    if (kind < 27)
        return {kind % 2 == 0 ? 0.0f : 1.0f, false};
    if (kind < 37)
    {
        // Beyond either end: just past it, far past it, or as far as a float goes.
        static const float beyond[] = {1.0001f,
                                       1.5f,
                                       2.0f,
                                       1e6f,
                                       std::numeric_limits<float>::max(),
                                       -1e-4f,
                                       -0.5f,
                                       -1.0f,
                                       -1e6f,
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::denorm_min()};
        // The table holds 11 entries; the draw modulo 11 picks one with nearly equal chance.
        return {beyond[random() % (sizeof(beyond) / sizeof(beyond[0]))], false};
    }
    return {unit(), false};
}

CSoakParameters::CSoakParameters(juce::AudioPluginInstance& instance)
{
    for (auto* parameter : instance.getParameters())
    {
        // Only the exact names of the framework's program and bypass, or the controllers' prefix,
        // leave the own list; every other name counts as the plug-in's.
        const auto name = parameter->getName(64);
        if (name == "Program" || name == "Bypass")
            rare.add(parameter);
        else if (name.startsWith("MIDI CC "))
            controllers.add(parameter);
        else
            own.add(parameter);
    }
}

juce::AudioProcessorParameter* CSoakParameters::pick(std::mt19937_64& random) const
{
    // kind is 0..999: 0 aims at rare (1 in 1000), 1..299 at controllers, the rest at own. An empty
    // target falls through to the next test, and the last fallback is controllers.
    const int kind = static_cast<int>(random() % 1000);
    const auto& from = kind < 1 && !rare.isEmpty()            ? rare
                       : kind < 300 && !controllers.isEmpty() ? controllers
                       : !own.isEmpty()                       ? own
                                                              : controllers;
    // Reached when the fallback, controllers, is empty as well; this can happen even while rare
    // holds parameters. sendValues ends its batch on this null.
    if (from.isEmpty())
        return nullptr;
    return from[static_cast<int>(random() % static_cast<std::uint64_t>(from.size()))];
}

juce::String CSoakParameters::describe() const
{
    juce::StringArray rareNames;
    for (auto* parameter : rare)
        rareNames.add(parameter->getName(64));
    // Produces, for example, "12 of the plug-in's, 128 MIDI controllers, Program and Bypass".
    return juce::String(own.size()) + " of the plug-in's, " + juce::String(controllers.size()) +
           " MIDI controllers, " +
           (rareNames.isEmpty() ? juce::String("no program or bypass") : rareNames.joinIntoString(" and "));
}
