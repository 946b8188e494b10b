#include "CEditorSnapshot.h"

#include "CScreenPixels.h"

#include <iostream>

namespace
{
// A borderless window at the screen's top left corner that follows the editor's size.
class CEditorWindow : public juce::Component, private juce::ComponentListener
{
public:
    explicit CEditorWindow(juce::AudioProcessorEditor& shown) : editor(shown)
    {
        addAndMakeVisible(editor);
        editor.addComponentListener(this);
        setBounds(0, 0, juce::jmax(1, editor.getWidth()), juce::jmax(1, editor.getHeight()));
        addToDesktop(0);
        setVisible(true);
        toFront(false);
    }

    ~CEditorWindow() override
    {
        editor.removeComponentListener(this);
        removeChildComponent(&editor);
    }

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override
    {
        editor.setTopLeftPosition(0, 0);
        setSize(juce::jmax(1, editor.getWidth()), juce::jmax(1, editor.getHeight()));
    }

    juce::AudioProcessorEditor& editor;
};
} // namespace

juce::String CSnapshotEditor(juce::AudioPluginInstance& instance, const juce::File& png, int settleMs,
                             const std::function<void()>& turn,
                             const std::function<juce::String(juce::Component& editor)>& act)
{
    if (auto error = CPrepareScreenReading(); error.isNotEmpty())
        return error;

    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    if (editor == nullptr)
        return "the plug-in has no editor";
    auto settle = [&]
    {
        const double end = juce::Time::getMillisecondCounterHiRes() + settleMs;
        while (juce::Time::getMillisecondCounterHiRes() < end)
            turn();
    };
    juce::Image image;
    {
        CEditorWindow window(*editor);
        settle();
        if (act)
        {
            if (auto error = act(*editor); error.isNotEmpty())
                return error;
            settle();
        }
        image = CReadScreenPixels(*editor);
    }
    editor.reset();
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
