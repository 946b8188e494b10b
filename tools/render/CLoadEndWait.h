// The end of the plug-in's background loads, asked of the plug-in. Ours answers a question of its
// own beyond VST3 (CQRVLoadStatus) on its component; it tells a host nothing when a load ends, as
// a host would take that for a change to save. A host that waits for the answer rather than for a
// time on its clock starts its blocks at the same point of the plug-in's life on every run,
// however long the load took.
#pragma once

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

enum class CLoadEnd
{
    ended,        // the plug-in said that no load or state restore is pending
    stillPending, // the time was up while the plug-in still said one was
    notAnswered,  // the plug-in cannot say (another plug-in): the whole time was waited
};

// Calls `turn` (one step of the host's loop; at the least the message loop), at least once, until
// the plug-in says that no load or state restore is pending, at most `maxSeconds`; for the whole
// `maxSeconds` when the plug-in cannot say.
CLoadEnd CWaitForLoadEnd(juce::AudioPluginInstance& instance, double maxSeconds,
                         const std::function<void()>& turn);

// The same with the message loop alone for a turn, and no blocks.
CLoadEnd CWaitForLoadEnd(juce::AudioPluginInstance& instance, double maxSeconds);
