// The soak's counts, kept by every thread and printed at the end (and now and then during a long
// run), so that a run shows how much of everything it did.
#pragma once

#include <atomic>
#include <string>

struct CSoakFigures
{
    using Count = std::atomic<long long>;

    Count blocks{0};
    Count frames{0};
    Count notes{0};
    Count midiEvents{0};
    Count programChanges{0};
    Count loadsAsked{0};
    Count loadsSeen{0};
    Count statesValid{0};
    Count statesDamaged{0};
    Count statesForeign{0};
    Count statesSaved{0};
    Count roundTrips{0};
    Count editorCycles{0};
    Count gestures{0};
    Count dialogsDismissed{0};
    Count dialogKeys{0};
    Count parameterValues{0};
    Count nonFiniteValues{0};
    Count reconfigurations{0};
    Count transportChanges{0};
    Count sampleOutages{0};
    std::atomic<double> longestBlockMs{0.0};
    std::atomic<double> longestGapMs{0.0};
    Count gapsOverHalfSecond{0};

    static void raise(std::atomic<double>& figure, double value)
    {
        double seen = figure.load(std::memory_order_relaxed);
        while (value > seen && !figure.compare_exchange_weak(seen, value, std::memory_order_relaxed))
        {
        }
    }

    std::string describe(double seconds) const;
};
