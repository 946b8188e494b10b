/*
 * Keeps the latest state the plug-in saved for each library instrument, along with the framework's
 * private data from the last save, and hands out states built from them. remember is fed the
 * states the plug-in saves; choose picks valid, damaged or foreign states from what was kept;
 * count tallies each state handed over. One mutex guards the saved list, the private data and the
 * last loaded path, because both the message thread and the state thread call in.
 */
#include "CSoakStates.h"

CSoakStates::CSoakStates(const juce::StringArray& instrumentPaths, const juce::File& missingFolder,
                         CSoakFigures& counts)
    : paths(instrumentPaths), missing(missingFolder.getFullPathName().toStdString()), figures(counts)
{
}

void CSoakStates::remember(const CSoakBytes& component)
{
    StateEnvelope envelope;
    CSoakBlock block;
    // A state is dropped unless its envelope and its block both split and its path is one of the
    // library's instruments.
    if (!splitStateEnvelope(component, envelope) || !CSoakSplitBlock(envelope.block, block) ||
        !paths.contains(juce::String::fromUTF8(block.path.c_str())))
        return;
    std::lock_guard<std::mutex> guard(lock);
    privateData = envelope.privateData;
    // A state saved while a program change loads names the instrument without records.
    if (!block.rest.empty() && block.path != lastLoaded)
    {
        // The first instrument seen is not counted as a load; after that each change of instrument
        // counts, so A, then B, then A gives two.
        if (!lastLoaded.empty())
            ++figures.loadsSeen;
        lastLoaded = block.path;
    }
    // Replacing the match in place keeps one state per path.
    for (auto& kept : saved)
        if (CSoakStatePath(kept) == block.path)
        {
            kept = component;
            return;
        }
    saved.push_back(component);
}

CSoakBytes CSoakStates::chooseValid(std::mt19937_64& random)
{
    std::lock_guard<std::mutex> guard(lock);
    if (saved.empty())
        return {};
    const CSoakBytes& chosen = saved[random() % saved.size()];
    // Another instrument's settings over this one: a valid state whose group count may differ.
    if (random() % 4 == 0 && !paths.isEmpty())
        return CSoakRetarget(
            chosen,
            paths[static_cast<int>(random() % static_cast<std::uint64_t>(paths.size()))].toStdString());
    return chosen;
}

CSoakChosenState CSoakStates::choose(std::mt19937_64& random)
{
    CSoakChosenState chosen;
    // Out of 100, 0 to 39 gives a valid state, 40 to 79 a damaged one and the rest a foreign one;
    // with nothing saved yet every pick is foreign. chooseValid draws random numbers whichever
    // kind is picked.
    const int kind = static_cast<int>(random() % 100);
    const CSoakBytes valid = chooseValid(random);
    if (kind < 40 && !valid.empty())
    {
        chosen.component = valid;
        return chosen;
    }
    if (kind < 80 && !valid.empty())
    {
        const auto damage = static_cast<CSoakDamage>(random() % soakDamageKinds);
        chosen.kind = CSoakStateKind::damaged;
        chosen.description = CSoakDamageName(damage);
        chosen.component = CSoakDamageState(valid, damage, missing, random);
        return chosen;
    }
    CSoakBytes framework;
    {
        std::lock_guard<std::mutex> guard(lock);
        framework = privateData;
    }
    const auto foreign = static_cast<CSoakForeign>(random() % soakForeignKinds);
    chosen.kind = CSoakStateKind::foreign;
    chosen.description = CSoakForeignName(foreign);
    chosen.component = CSoakForeignState(foreign, framework, random);
    return chosen;
}

void CSoakStates::count(CSoakFigures& figures, CSoakStateKind kind)
{
    switch (kind)
    {
    case CSoakStateKind::valid:
        ++figures.statesValid;
        ++figures.loadsAsked;
        break;
    case CSoakStateKind::damaged:
        ++figures.statesDamaged;
        break;
    case CSoakStateKind::foreign:
        ++figures.statesForeign;
        break;
    }
}
