// The states the soak hands the plug-in: valid ones (states the plug-in saved during the run,
// now and then pointed at another instrument of the library), damaged ones made from them, and
// foreign ones. Shared by the message thread and the state thread.
#pragma once

#include "CSoakFigures.h"
#include "CSoakStateBlocks.h"

#include <juce_core/juce_core.h>
#include <mutex>
#include <random>

enum class CSoakStateKind
{
    valid,
    damaged,
    foreign
};

struct CSoakChosenState
{
    CSoakStateKind kind = CSoakStateKind::valid;
    const char* description = "valid"; // a literal, for the journal
    CSoakBytes component;
};

class CSoakStates
{
public:
    CSoakStates(const juce::StringArray& instrumentPaths, const juce::File& missingFolder,
                CSoakFigures& figures);

    // A state the plug-in saved; kept when it names an instrument of the library. A saved state
    // with records that names another instrument than the last one is a load seen to complete.
    void remember(const CSoakBytes& component);

    // A state of the kind asked for: valid, damaged or foreign at the given odds.
    CSoakChosenState choose(std::mt19937_64& random);

    // Counts a state handed over.
    static void count(CSoakFigures& figures, CSoakStateKind kind);

private:
    // A valid state; empty when none has been saved yet.
    CSoakBytes chooseValid(std::mt19937_64& random);

    juce::StringArray paths;
    std::string missing;
    mutable std::mutex lock;
    std::vector<CSoakBytes> saved; // one per instrument path, the latest
    CSoakBytes privateData;
    CSoakFigures& figures;
    std::string lastLoaded;
};
