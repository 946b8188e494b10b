/*
 * Formats every counter into one multi-line report, with the elapsed seconds supplied by the
 * caller. Each counter is read with its own load while other threads keep counting, so the figures
 * may come from slightly different moments.
 */
#include "CSoakFigures.h"

#include <cstdio>

std::string CSoakFigures::describe(double seconds) const
{
    // snprintf stops at 2047 characters and always terminates the text, so a report too long for
    // this buffer comes out shortened instead of writing past it.
    char text[2048];
    std::snprintf(text, sizeof(text),
                  "  seconds:                  %.1f\n"
                  "  blocks:                   %lld (%lld frames), MIDI events %lld, notes %lld\n"
                  "  loads asked for:          %lld (program changes %lld); instrument changes seen in saved "
                  "states %lld\n"
                  "  states restored:          valid %lld, damaged %lld, foreign %lld; saved %lld\n"
                  "  round trips:              %lld\n"
                  "  editor cycles:            %lld, pointer gestures %lld, dialogs dismissed %lld (keys "
                  "pressed %lld)\n"
                  "  parameter values sent:    %lld, non-finite %lld\n"
                  "  rate and layout changes:  %lld, transport changes %lld, sample-file outages %lld\n"
                  "  longest processBlock:     %.1f ms\n"
                  "  longest message gap:      %.1f ms (gaps over 0.5 s: %lld)\n",
                  seconds, blocks.load(), frames.load(), midiEvents.load(), notes.load(), loadsAsked.load(),
                  programChanges.load(), loadsSeen.load(), statesValid.load(), statesDamaged.load(),
                  statesForeign.load(), statesSaved.load(), roundTrips.load(), editorCycles.load(),
                  gestures.load(), dialogsDismissed.load(), dialogKeys.load(), parameterValues.load(),
                  nonFiniteValues.load(), reconfigurations.load(), transportChanges.load(),
                  sampleOutages.load(), longestBlockMs.load(), longestGapMs.load(),
                  gapsOverHalfSecond.load());
    // Returns a copy of the text up to its terminator.
    return text;
}
