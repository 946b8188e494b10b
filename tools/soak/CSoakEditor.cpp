/*
 * Runs the plug-in's editor and a pointer gesture on it as a small state machine. open has the
 * plug-in make its editor, then builds a thread check on it and a window around it, all owned by
 * `opened`. close releases a button still held, fails the run if the thread check saw an error,
 * and counts a cycle. startGesture picks a start point and, when the random draw is not a multiple
 * of three, a drag target and a step count; each stepGesture call then sends one event, from
 * moveToStart through press and the drag steps to release. The pointer input is opened on the
 * first gesture and kept afterwards.
 */
#include "CSoakEditor.h"

namespace
{
// How far a drag goes: knobs and faders answer over a few hundred pixels.
constexpr int longestDrag = 200;
// A drag takes 2 plus a draw below mostDragSteps - 1 steps, so from 2 up to this many.
constexpr int mostDragSteps = 12;
} // namespace

CSoakEditor::CSoakEditor(CSoakSession& shared, std::uint64_t seed) : session(shared), random(seed) {}

CSoakEditor::~CSoakEditor()
{
    close();
}

void CSoakEditor::open()
{
    // Opening an open editor does nothing.
    if (isOpen())
        return;
    CSoakJournal::note(CSoakActor::message, "opening the editor");
    // A null editor ends the run, since fail does not return.
    opened.editor.reset(session.instance.createEditorIfNeeded());
    if (opened.editor == nullptr)
        CSoakJournal::fail("the plug-in gave no editor");
    opened.threadCheck = std::make_unique<CEditorThreadCheck>(*opened.editor);
    opened.window = std::make_unique<CEditorWindow>(*opened.editor);
}

void CSoakEditor::close()
{
    // Closing a closed editor does nothing, so close may run both from finish and from the
    // destructor.
    if (!isOpen())
        return;
    // The button is down from the press until the release has run.
    if (phase == Phase::drag || phase == Phase::release)
        pointer->pressFirstButton(false);
    // A half-done gesture is dropped here, so the next editor starts with no gesture pending.
    phase = Phase::none;
    CSoakJournal::note(CSoakActor::message, "closing the editor");
    // The thread check's error is read before `opened` is torn down along with it.
    if (const auto error = opened.threadError(); error.isNotEmpty())
        CSoakJournal::fail(error.toStdString());
    opened.close();
    // Only a close of an open editor counts as a cycle.
    ++session.figures.editorCycles;
}

unsigned long CSoakEditor::hostWindow() const
{
    // The window exists but may have no native peer yet; both cases give 0, as for a closed
    // editor.
    if (opened.window == nullptr)
        return 0;
    if (auto* peer = opened.window->getPeer())
        return reinterpret_cast<unsigned long>(peer->getNativeHandle());
    return 0;
}

void CSoakEditor::startGesture()
{
    // One gesture at a time, and only on an open editor.
    if (!isOpen() || phase != Phase::none)
        return;
    if (pointer == nullptr)
    {
        juce::String error;
        pointer = COpenPointerInput(error);
        if (pointer == nullptr)
            CSoakJournal::fail("no pointer input for the editor: " + error.toStdString());
    }
    // An editor with no area on screen gets no gesture, and the phase stays none.
    const auto area = opened.editor->getScreenBounds();
    if (area.isEmpty())
        return;
    auto anywhere = [&]
    {
        // For example, a width of 400 gives an x offset from 0 to 399 past the editor's left edge.
        return juce::Point<int>(
            area.getX() + static_cast<int>(random() % static_cast<unsigned>(area.getWidth())),
            area.getY() + static_cast<int>(random() % static_cast<unsigned>(area.getHeight())));
    };
    from = anywhere();
    const bool drag = random() % 3 != 0;
    // A draw of 0 gives 2 steps and a draw of 10 gives 12.
    dragSteps = drag ? 2 + static_cast<int>(random() % (mostDragSteps - 1)) : 0;
    // Knobs and faders follow vertical drags most; a hand wanders sideways too.
    const int dx = drag ? static_cast<int>(random() % (longestDrag + 1)) - longestDrag / 2 : 0;
    // dy lies in -200..200 and dx in -100..100, so `to` may fall outside the editor.
    const int dy = drag ? static_cast<int>(random() % (2 * longestDrag + 1)) - longestDrag : 0;
    to = from + juce::Point<int>(dx, dy);
    dragStep = 0;
    phase = Phase::moveToStart;
}

void CSoakEditor::stepGesture()
{
    // A gesture starts only once the pointer is open (a failure to open it ends the run).
    switch (phase)
    {
    case Phase::none:
        return;
    case Phase::moveToStart:
        CSoakJournal::note(CSoakActor::message,
                           dragSteps > 0 ? "dragging on the editor" : "clicking the editor");
        pointer->moveTo(from);
        phase = Phase::press;
        return;
    case Phase::press:
        pointer->pressFirstButton(true);
        phase = dragSteps > 0 ? Phase::drag : Phase::release;
        return;
    case Phase::drag:
        ++dragStep;
        // Integer interpolation: from (100,100) to (100,300) in 4 steps puts step 1 at (100,150)
        // and step 4 at `to` exactly.
        pointer->moveTo(from + (to - from) * dragStep / dragSteps);
        if (dragStep >= dragSteps)
            phase = Phase::release;
        return;
    case Phase::release:
        pointer->pressFirstButton(false);
        // A gesture counts only once its button is released.
        ++session.figures.gestures;
        phase = Phase::none;
        return;
    }
}
