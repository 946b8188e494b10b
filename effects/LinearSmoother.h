// A linear ramp from the value reached so far to a target, which lands exactly on the target after
// a fixed number of steps. The drive, delay and chorus run their settings through it (10 ms ramps)
// so that a change of setting does not click. A value type with no thread safety of its own: one
// thread owns it (the audio thread, in the effects chain).
#pragma once

#include <cstdint>

class LinearSmoother
{
public:
    // Sets the ramp length for later targets; a ramp in progress ends at its target.
    void reset(int32_t steps)
    {
        stepsToTarget = steps;
        current = target;
        countdown = 0;
    }

    // Starts a ramp from the value reached to v; with no ramp length, jumps there.
    void setTarget(float v)
    {
        if (v == target)
            return;
        if (stepsToTarget <= 0)
        {
            current = target = v;
            countdown = 0;
            return;
        }
        target = v;
        countdown = stepsToTarget;
        step = (target - current) / static_cast<float>(countdown);
    }

    // One step of the ramp; the last step returns the target exactly.
    float next()
    {
        if (countdown <= 0)
            return target;
        if (--countdown > 0)
            current += step;
        else
            current = target;
        return current;
    }

    float getCurrent() const { return current; }
    float getTarget() const { return target; }
    int32_t getCountdown() const { return countdown; }

private:
    float current = 0.0f;
    float target = 0.0f;
    int32_t countdown = 0;
    float step = 0.0f;
    int32_t stepsToTarget = 0;
};
