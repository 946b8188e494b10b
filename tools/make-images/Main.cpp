// qrv-make-images: draws the player's built-in images with our own code and writes them as 8-bit
// RGBA PNG files. The files are checked in under resources/images and embedded in the plug-in;
// after changing a drawing, rebuild and run by hand from the repository's root:
//     cmake --build build --target qrv-make-images && build/tools/make-images/qrv-make-images
//     resources/images
#include "Images.h"

#include <cstdio>
#include <functional>

namespace
{
bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory())
    {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const std::pair<const char*, std::function<juce::Image()>> drawings[] = {
        {"defaultBackground.png", images::drawDefaultBackground},
        {"vuFilmstrip.png", images::drawVuFilmstrip},
        {"meterBar.png", images::drawMeterBar},
        {"faderThumb.png", images::drawFaderThumb},
        {"buttonFaces.png", images::drawButtonFaces},
    };
    for (const auto& [name, draw] : drawings)
    {
        const auto file = folder.getChildFile(name);
        if (!writePng(draw(), file))
        {
            std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
