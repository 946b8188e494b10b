#!/usr/bin/env python3
"""Designs the speaker-cabinet impulse response of the effects chain and writes it as C++.

The cabinet is modelled as a chain of second-order sections, as a closed-back 12-inch cabinet
measures at 44.1 kHz: a low shelf that takes the lows below the port tuning away (the gain at DC
stays at about -14 dB), a broad body resonance at 200 Hz, a presence hump around 1.1 kHz, a
fourth-order Butterworth cone roll-off near 5.6 kHz and a high shelf that sets the level of the
top octave. Its impulse response is placed after a short negative lead-in with its peak at index
16 scaled to 0.98767, given a dithered noise floor that fades out, and stored as 16-bit steps. The
loop below corrects the section gains, the roll-off and the width of the body resonance until
every property holds; the script stops with an error rather than write a table that misses one.

Usage: python3 resources/design_cabinet_impulse.py [output.cpp]
(default: resources/WUDCabinetImpulseSteps.cpp next to this script). Standard library only.
"""

import math
import os
import random
import sys

RATE = 44100.0
LENGTH = 4352  # values in the table
KEPT = 4274  # values before the zero tail (the convolver trims trailing zeros)
STEP = 1.0 / 32768.0  # 16-bit resolution
PEAK_INDEX = 16
PEAK_STEPS = 32364  # 0.98767
LEAD_IN_STEPS = [-138, -210, -318]  # -0.0042, -0.0064, -0.0097
MIN_STEPS = -17531  # -0.535: no value lies below it
SUM_STEPS = 6513  # 0.19876, the gain at DC
ENERGY_SAMPLES = 449  # the first 449 values hold 99 % of the energy, 448 do not
TAIL_START = 4096
TAIL_MAX_STEPS = 3  # about 9.2e-5 from index 4096 on
DC_DB = 20.0 * math.log10(SUM_STEPS * STEP)
TARGETS_DB = {200.0: 27.0, 1000.0: 20.0, 10000.0: -17.0, 15000.0: -36.0}
TOLERANCE_DB = 0.3


def section(kind, freq, q, gain_db=0.0):
    """Audio-EQ-cookbook second-order section, normalised: ([b0, b1, b2], [1, a1, a2])."""
    big_a = 10.0 ** (gain_db / 40.0)
    w = 2.0 * math.pi * freq / RATE
    cw = math.cos(w)
    alpha = math.sin(w) / (2.0 * q)
    if kind == "lowpass":
        b = [(1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0]
        a = [1.0 + alpha, -2.0 * cw, 1.0 - alpha]
    elif kind == "peak":
        b = [1.0 + alpha * big_a, -2.0 * cw, 1.0 - alpha * big_a]
        a = [1.0 + alpha / big_a, -2.0 * cw, 1.0 - alpha / big_a]
    else:
        root = 2.0 * math.sqrt(big_a) * alpha
        sign = 1.0 if kind == "lowshelf" else -1.0
        b = [
            big_a * ((big_a + 1.0) - sign * (big_a - 1.0) * cw + root),
            sign * 2.0 * big_a * ((big_a - 1.0) - sign * (big_a + 1.0) * cw),
            big_a * ((big_a + 1.0) - sign * (big_a - 1.0) * cw - root),
        ]
        a = [
            (big_a + 1.0) + sign * (big_a - 1.0) * cw + root,
            -sign * 2.0 * ((big_a - 1.0) + sign * (big_a + 1.0) * cw),
            (big_a + 1.0) + sign * (big_a - 1.0) * cw - root,
        ]
    return [x / a[0] for x in b], [x / a[0] for x in a]


def filtered(values, coefficients):
    b, a = coefficients
    out = []
    x1 = x2 = y1 = y2 = 0.0
    for x in values:
        y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def cabinet_response(knobs):
    """Impulse response of the section chain, unscaled."""
    values = [1.0] + [0.0] * (LENGTH - 1)
    for coefficients in (
        section("lowshelf", 80.0, 0.7, knobs["lows"]),
        section("peak", 200.0, knobs["body_q"], knobs["body"]),
        section("peak", 1100.0, 0.8, knobs["presence"]),
        section("lowpass", knobs["rolloff"], 0.5412),  # fourth-order Butterworth: Q 0.5412
        section("lowpass", knobs["rolloff"], 1.3066),  # and 1.3066
        section("highshelf", 12500.0, 0.7, knobs["top"]),
    ):
        values = filtered(values, coefficients)
    return values


def build(knobs):
    shape = cabinet_response(knobs)
    onset = max(range(PEAK_INDEX - len(LEAD_IN_STEPS)), key=lambda n: shape[n])
    shift = PEAK_INDEX - onset
    scale = PEAK_STEPS / shape[onset]
    values = [0.0] * LENGTH
    for n in range(KEPT - shift):
        values[shift + n] = shape[n] * scale
    # Lead-in: a small negative pre-dip that fades into the onset.
    for n in range(shift):
        if n < len(LEAD_IN_STEPS):
            values[n] = float(LEAD_IN_STEPS[n])
        else:
            t = (n - len(LEAD_IN_STEPS) + 1) / (shift - len(LEAD_IN_STEPS) + 1)
            values[n] = LEAD_IN_STEPS[-1] * (1.0 - t)
    # Dithered floor: triangular noise of a few steps, as a measured response has.
    rng = random.Random(20241)
    for n in range(PEAK_INDEX + 1, KEPT):
        level = 6.0 * math.exp(-(n - PEAK_INDEX) / 1400.0) + 3.0
        values[n] += level * (rng.random() - rng.random())
    steps = [int(round(v)) for v in values]
    for n in range(PEAK_INDEX + 1, KEPT):
        if n >= TAIL_START:
            steps[n] = max(-TAIL_MAX_STEPS, min(TAIL_MAX_STEPS, steps[n]))
    # The last kept value is non-zero so that exactly KEPT values survive the trim.
    if steps[KEPT - 1] == 0:
        steps[KEPT - 1] = 1
    # Exact gain at DC: spread the remainder as single steps over the middle of the floor.
    remainder = SUM_STEPS - sum(steps)
    candidates = list(range(1200, TAIL_START))
    rng.shuffle(candidates)
    for n in candidates[: abs(remainder)]:
        steps[n] += 1 if remainder > 0 else -1
    return steps, remainder


def response_db(steps, freq):
    re = im = 0.0
    w = 2.0 * math.pi * freq / RATE
    for n, s in enumerate(steps):
        if s:
            re += s * math.cos(w * n)
            im -= s * math.sin(w * n)
    return 20.0 * math.log10(math.hypot(re, im) * STEP)


def energy_samples(steps):
    """The smallest count of leading values that holds 99 % of the energy."""
    total = sum(s * s for s in steps)
    running = 0
    for n, s in enumerate(steps):
        running += s * s
        if running >= 0.99 * total:
            return n + 1
    return len(steps)


def check(steps):
    """The properties the table must have; an empty list when it has them all."""
    faults = []
    if len(steps) != LENGTH or any(steps[KEPT:]) or steps[KEPT - 1] == 0:
        faults.append("length or zero tail")
    if steps[: len(LEAD_IN_STEPS)] != LEAD_IN_STEPS:
        faults.append("lead-in")
    if max(steps) != PEAK_STEPS or steps.index(PEAK_STEPS) != PEAK_INDEX or steps.count(PEAK_STEPS) != 1:
        faults.append("peak")
    if min(steps) < MIN_STEPS:
        faults.append("minimum")
    if sum(steps) != SUM_STEPS:
        faults.append("sum")
    if max(abs(s) for s in steps[TAIL_START:]) != TAIL_MAX_STEPS:
        faults.append("tail level")
    if energy_samples(steps) != ENERGY_SAMPLES:
        faults.append("energy concentration %d" % energy_samples(steps))
    for freq, target in TARGETS_DB.items():
        if abs(response_db(steps, freq) - target) > TOLERANCE_DB:
            faults.append("response at %g Hz" % freq)
    return faults


def design():
    knobs = {"lows": -19.0, "body": 22.0, "body_q": 1.2, "presence": 14.8, "rolloff": 5600.0, "top": 12.0}
    for _ in range(80):
        steps, remainder = build(knobs)
        gains = {f: response_db(steps, f) for f in TARGETS_DB}
        count = energy_samples(steps)
        faults = check(steps)
        print(
            " ".join("%g Hz %.2f dB;" % (f, gains[f]) for f in sorted(gains))
            + " DC remainder %d; 99 %% energy in %d; %s" % (remainder, count, faults),
            file=sys.stderr,
        )
        if not faults:
            return steps
        errors = {f: TARGETS_DB[f] - gains[f] for f in TARGETS_DB}
        # Each knob mainly moves one property.
        knobs["lows"] += 0.8 * 20.0 * math.log10(SUM_STEPS / (SUM_STEPS - remainder))
        knobs["body"] += 0.8 * errors[200.0]
        knobs["presence"] += 0.8 * errors[1000.0]
        knobs["rolloff"] *= 2.0 ** (0.8 * errors[10000.0] / 24.0)
        knobs["top"] += 0.8 * (errors[15000.0] - errors[10000.0])
        knobs["body_q"] *= (ENERGY_SAMPLES / count) ** (0.3 if abs(count - ENERGY_SAMPLES) > 3 else 0.05)
    raise SystemExit("the design did not converge")


def write_cpp(steps, path):
    lines = [
        "// Generated by resources/design_cabinet_impulse.py: the speaker-cabinet impulse response",
        "// in 16-bit steps (value = steps / 32768). Edit the script, not this file.",
        '#include "WUDEffectTables.h"',
        "",
        "const int16_t WUDCabinetImpulseSteps[WUDCabinetImpulseLength] = {",
    ]
    for start in range(0, len(steps), 12):
        lines.append("    " + ", ".join(str(s) for s in steps[start : start + 12]) + ",")
    lines.append("};")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "WUDCabinetImpulseSteps.cpp")
    steps = design()
    assert len(steps) == LENGTH and all(s == 0 for s in steps[KEPT:]) and steps[KEPT - 1] != 0
    write_cpp(steps, path)
    print("wrote %s" % path, file=sys.stderr)


if __name__ == "__main__":
    main()
