/*
 * Draws a level in dB from its image, either as a lit strip or, in LED mode, as the whole image at
 * an opacity set by the level. setLevel and setGain only raise the level; each decay call lowers
 * it by 1 dB. Each meter adds itself to the shared driver when built and removes itself when
 * destroyed.
 */
#include "RLevelMeter.h"

#include "RLevelMeterDriver.h"

#include <cmath>

namespace
{
constexpr float silenceDb = -100.0f; // what a peak of 0 (or a tiny one) shows
constexpr float fallDb = 1.0f;       // one driver tick
} // namespace

RLevelMeter::RLevelMeter(const juce::Image& initialImage)
{
    setImage(initialImage);
    setLevel(0.0f);
    setOpaque(false);
    RLevelMeterDriver::getInstance().addMeter(*this);
}

RLevelMeter::~RLevelMeter()
{
    // Only an existing driver is asked, so destroying a meter never creates one.
    if (auto* driver = RLevelMeterDriver::getExistingInstance())
        driver->removeMeter(*this);
}

void RLevelMeter::setImage(const juce::Image& newImage)
{
    image = newImage;
    // Keeps the position while the size follows the image; the orientation follows too, so a 2 ×
    // 14 image gives a vertical meter.
    setBounds(getX(), getY(), image.getWidth(), image.getHeight());
    horizontal = image.getHeight() < image.getWidth();
    repaint();
}

void RLevelMeter::setLedMode(bool on)
{
    ledMode = on;
    repaint();
}

void RLevelMeter::setLevel(float dB)
{
    // A level that is not finite would hold the meter forever (infinity never falls).
    if (std::isfinite(dB) && dB > level)
    {
        level = dB;
        repaint();
    }
}

void RLevelMeter::setGain(float gain)
{
    // Gain 0.5 gives about -6.02 dB; gain 1e-6 gives -120, which is raised to -100; zero or
    // negative gain gives -100.
    const float dB = gain > 0.0f ? std::max(20.0f * std::log10(gain), silenceDb) : silenceDb;
    setLevel(dB);
}

void RLevelMeter::setMinDb(float dB)
{
    minDb = dB;
    repaint();
}

void RLevelMeter::setMaxDb(float dB)
{
    if (maxDb > minDb)
    {
        maxDb = dB;
        repaint();
    }
}

void RLevelMeter::decay()
{
    // With a minimum of -60, a level of -59.5 falls to -60.5 and then stays there.
    if (level >= minDb)
    {
        level -= fallDb;
        repaint();
    }
}

float RLevelMeter::levelFraction() const
{
    if (!hasRange())
        return 0.0f;
    // With a range of -60 to 0 and a level of -15, the fraction is 45 / 60 = 0.75.
    return juce::jlimit(0.0f, 1.0f, (level - minDb) / (maxDb - minDb));
}

int RLevelMeter::levelToWidth(float dB) const
{
    if (!hasRange())
        return 0;
    if (dB >= maxDb)
        return image.getWidth();
    // Below the minimum the distance counts as its absolute value: a meter at rest one tick
    // below its minimum still lights a sliver.
    const float fraction = std::min(std::abs((minDb - dB) / (minDb - maxDb)), 1.0f);
    // With a 100-pixel image and the same numbers, 75 columns are lit from the left.
    return static_cast<int>(static_cast<float>(image.getWidth()) * fraction);
}

int RLevelMeter::levelToHeight(float dB) const
{
    if (!hasRange())
        return image.getHeight();
    if (dB >= maxDb)
        return 0;
    // This is the unlit part counted from the top: with a 14-pixel image, a range of -60 to 0 and
    // a level of -30, 7 rows stay dark and the lower 7 are drawn.
    const float fraction = std::min((maxDb - dB) / (maxDb - minDb), 1.0f);
    return static_cast<int>(static_cast<float>(image.getHeight()) * fraction);
}

void RLevelMeter::paint(juce::Graphics& g)
{
    if (!image.isValid() || !hasRange())
        return;
    g.setOpacity(1.0f);
    const int width = image.getWidth();
    const int height = image.getHeight();
    if (ledMode)
    {
        g.setOpacity(levelFraction());
        g.drawImageAt(image, 0, 0);
    }
    else if (horizontal)
    {
        const int lit = levelToWidth(level);
        g.drawImage(image, 0, 0, lit, height, 0, 0, lit, height);
    }
    else
    {
        const int unlit = levelToHeight(level);
        g.drawImage(image, 0, unlit, width, height - unlit, 0, unlit, width, height - unlit);
    }
}
