// Told by a fader after the user changed its value.
#pragma once

class RFader;

class RFaderDelegate
{
public:
    virtual ~RFaderDelegate() = default;
    // byJump is false for changes made by dragging and true for clicks, double clicks and wheel turns.
    virtual void faderValueChanged(RFader* fader, bool byJump) = 0;
};
