// The plug-in's editor in a real window, opened and closed as a host does, and a hand on the
// X display's pointer: clicks and drags at random places of the editor, one event per call so
// that the message thread runs freely between them. Message thread only.
#pragma once

#include "CEditorSnapshot.h"
#include "CPointerInput.h"
#include "CSoakSession.h"

#include <random>

class CSoakEditor
{
public:
    CSoakEditor(CSoakSession& session, std::uint64_t seed);
    ~CSoakEditor();

    bool isOpen() const { return opened.window != nullptr; }
    void open();
    void close();
    // The host's window around the editor on the X display; 0 while closed.
    unsigned long hostWindow() const;

    bool gestureInProgress() const { return phase != Phase::none; }
    // A click or a drag from a random place of the open editor.
    void startGesture();
    // The gesture's next event: a move, the press, a step of the drag, or the release.
    void stepGesture();

private:
    enum class Phase
    {
        none,
        moveToStart,
        press,
        drag,
        release
    };

    CSoakSession& session;
    std::mt19937_64 random;
    COpenedEditor opened;
    std::unique_ptr<CPointerInput> pointer;

    Phase phase = Phase::none;
    juce::Point<int> from, to;
    int dragSteps = 0;
    int dragStep = 0;
};
