#include "CKnob.h"

#include <algorithm>

namespace
{
const juce::Colour plainKnobColour(0xffd3d3d3); // a knob without a filmstrip
} // namespace

CKnob::CKnob()
{
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setRange(0.0, 1.0, 0.0);
}

CKnob::~CKnob() = default;

void CKnob::setImage(const juce::Image& strip)
{
    const int width = strip.getWidth();
    const int height = strip.getHeight();
    // Without a usable strip there are no frames to divide it into: the knob paints plain grey.
    if (!strip.isValid() || width < 1 || height < 1)
    {
        filmstrip = juce::Image();
        numFrames = frameWidth = frameHeight = 0;
        verticalStrip = true;
        repaint();
        return;
    }
    filmstrip = strip;
    verticalStrip = height >= width;
    const int side = verticalStrip ? width : height;
    numFrames = (verticalStrip ? height : width) / side;
    frameWidth = frameHeight = side;
    setSize(frameWidth, frameHeight);
    // A new strip of the same frame size leaves the size alone, which repaints nothing by itself.
    repaint();
}

void CKnob::setFrameCount(int count)
{
    if (count < 1 || !filmstrip.isValid())
        return;
    // Frames at least one pixel long: a larger count would leave every frame empty.
    const int length = verticalStrip ? filmstrip.getHeight() : filmstrip.getWidth();
    numFrames = std::min(count, length);
    frameWidth = verticalStrip ? filmstrip.getWidth() : filmstrip.getWidth() / numFrames;
    frameHeight = verticalStrip ? filmstrip.getHeight() / numFrames : filmstrip.getHeight();
    setSize(frameWidth, frameHeight);
    repaint();
}

int CKnob::getFrameIndex()
{
    if (numFrames < 1)
        return 0;
    const double step = getMaximum() / numFrames;
    double proportion = valueToProportionOfLength(getValue());
    if (!(proportion >= 0.0))
        proportion = 0.0;
    // Truncation then one frame back: frame 0 covers proportions up to just under two frames'
    // worth, and the last frame is reached only at the end of the travel.
    int index =
        step > 0.0 ? static_cast<int>(std::min(proportion / step, static_cast<double>(numFrames))) : 0;
    if (index > 0)
        --index;
    return std::min(index, numFrames - 1);
}

void CKnob::paint(juce::Graphics& g)
{
    if (!filmstrip.isValid())
    {
        g.fillAll(plainKnobColour);
        return;
    }
    const int index = getFrameIndex();
    const int sourceX = verticalStrip ? 0 : index * frameWidth;
    const int sourceY = verticalStrip ? index * frameHeight : 0;
    g.drawImage(filmstrip, 0, 0, frameWidth, frameHeight, sourceX, sourceY, frameWidth, frameHeight);
}
