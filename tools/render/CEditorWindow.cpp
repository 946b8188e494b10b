/*
 * Puts the editor as the only child of a desktop window at 0,0 and resizes that window whenever
 * the editor's bounds change.
 */
#include "CEditorWindow.h"

CEditorWindow::CEditorWindow(juce::AudioProcessorEditor& shown) : editor(shown)
{
    addAndMakeVisible(editor);
    editor.addComponentListener(this);
    // jmax keeps the window at least 1 by 1 for an editor that is still 0 by 0.
    setBounds(0, 0, juce::jmax(1, editor.getWidth()), juce::jmax(1, editor.getHeight()));
    addToDesktop(0);
    setVisible(true);
    toFront(false);
}

CEditorWindow::~CEditorWindow()
{
    editor.removeComponentListener(this);
    removeChildComponent(&editor);
}

void CEditorWindow::componentMovedOrResized(juce::Component&, bool, bool)
{
    // Pulls the editor back to the corner if it moved itself, so the window never shows an offset
    // editor.
    editor.setTopLeftPosition(0, 0);
    setSize(juce::jmax(1, editor.getWidth()), juce::jmax(1, editor.getHeight()));
}
