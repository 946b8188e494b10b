// Watches a hosted editor for moves and resizes that arrive on a thread other than the host's
// message thread. A plug-in that resizes its view from a thread of its own races every call the
// host makes on the view and its window; a host cannot make that safe, only tell.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class CEditorThreadCheck : private juce::ComponentListener
{
public:
    explicit CEditorThreadCheck(juce::Component& watched);
    ~CEditorThreadCheck() override;

    // An error text once a move or resize came from another thread, or empty.
    juce::String error() const;

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override;

    juce::Component& component;
    std::atomic<int> foreignCalls{0};
};
