#include "CEditorSnapshot.h"

#include "CEditorWindow.h"
#include "CScreenPixels.h"

#include <iostream>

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
