/*
 * Designs into a local section first, so a refused type or a failed design leaves the coefficients
 * and the history untouched.
 */
#include "MBiquadFilter.h"

#include "WUDBiquad.h"

bool MBiquadFilter::setup(int type, double frequency, double sampleRate, double q)
{
    if (type != lowPass && type != highPass)
        return false;
    MBiquadSection section;
    if (!designBiquad(section, type, frequency, sampleRate, q, 0.0))
        return false;
    b0 = section.b0;
    b1 = section.b1;
    b2 = section.b2;
    a1 = section.a1;
    a2 = section.a2;
    return true;
}
