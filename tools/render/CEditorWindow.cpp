#include "CEditorWindow.h"

#include "CScreenPixels.h"

#include <iostream>

CEditorWindow::CEditorWindow(juce::AudioProcessorEditor& shown) : editor(shown)
{
    addAndMakeVisible(editor);
    editor.addComponentListener(this);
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
    editor.setTopLeftPosition(0, 0);
    setSize(juce::jmax(1, editor.getWidth()), juce::jmax(1, editor.getHeight()));
}

juce::String CWriteEditorPng(juce::Component& shown, const juce::File& png)
{
    const auto image = CReadScreenPixels(shown);
    if (!image.isValid())
        return "cannot read the editor's pixels from the display";
    png.deleteFile();
    juce::FileOutputStream stream(png);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
        return "cannot write " + png.getFullPathName();
    std::cout << "wrote " << png.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight()
              << ")" << std::endl;
    return {};
}
