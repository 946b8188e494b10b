// A question that hosts of our own ask the plug-in's component beyond VST3: whether the loads and
// state restores asked of it have ended. The render host waits for that before a fixed pre-roll,
// so that one command renders the same samples on every run. The plug-in tells no host anything
// when a load ends (a host would take it for a change to save), so a host that needs to know asks.
#pragma once

#include <pluginterfaces/base/funknown.h>

class CQRVLoadStatus : public Steinberg::FUnknown
{
public:
    // True while a load or state restore that was asked for is queued or running. Any thread.
    virtual Steinberg::TBool PLUGIN_API isLoadPending() = 0;

    static constexpr Steinberg::TUID iid = INLINE_UID(0x5A1D93C4, 0x7BE04F21, 0x9C3E6A85, 0x2F0B7D16);
};
