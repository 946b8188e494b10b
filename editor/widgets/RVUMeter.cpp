#include "RVUMeter.h"

namespace
{
constexpr float vuMinDb = -20.0f; // the left stop of a VU scale
} // namespace

RVUMeter::RVUMeter(const juce::Image& filmstrip) : RLevelMeter(filmstrip)
{
    minDb = vuMinDb;
    const int width = image.getWidth();
    // A strip wider than tall (or none) has no square frame: the meter then shows nothing.
    numFrames = width > 0 ? image.getHeight() / width : 0;
    setBounds(getX(), getY(), width, width);
}

void RVUMeter::setFrameCount(int count)
{
    if (count < 2)
        return;
    // Frames at least one pixel high: a larger count would leave nothing to draw.
    count = std::min(count, image.getHeight());
    if (count < 2)
        return;
    numFrames = count;
    setBounds(getX(), getY(), image.getWidth(), image.getHeight() / numFrames);
    repaint();
}

int RVUMeter::getFrameIndex() const
{
    if (!image.isValid() || numFrames < 1 || !hasRange())
        return -1;
    const int frameHeight = image.getHeight() / numFrames;
    const float span = static_cast<float>(image.getHeight() - frameHeight);
    // Levels above the maximum stay on the last frame rather than folding back.
    return static_cast<int>(span * levelFraction() / static_cast<float>(frameHeight));
}

void RVUMeter::paint(juce::Graphics& g)
{
    const int index = getFrameIndex();
    if (index < 0)
        return;
    const int frameHeight = image.getHeight() / numFrames;
    g.setOpacity(1.0f);
    g.drawImage(image, 0, 0, image.getWidth(), frameHeight, 0, index * frameHeight, image.getWidth(),
                frameHeight);
}
