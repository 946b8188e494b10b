/*
 * Generates repeatable noise and wraps drawing steps that the image makers share. hash turns an
 * integer lattice point and a seed into a number in 0..1; valueNoise blends the four lattice
 * points around a position, and fractalNoise adds octaves of it at doubling frequency and halving
 * weight. paintWood builds each pixel's colour from those noises and writes it straight into the
 * image. The other helpers hold no state and draw onto the caller's Graphics, so later calls paint
 * over earlier ones.
 */
#include "Drawing.h"

#include <cmath>

namespace images
{
namespace
{
float hash(int x, int y, int seed)
{
    // Unsigned 32-bit arithmetic wraps modulo 2^32, so these products overflow in a defined way,
    // and negative coordinates become their two's-complement bit patterns.
    auto h = static_cast<juce::uint32>(x) * 374761393u + static_cast<juce::uint32>(y) * 668265263u +
             static_cast<juce::uint32>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeping the low 24 bits and dividing by 0xffffff gives a value from 0 to 1 inclusive; 24
    // bits fit exactly in a float's mantissa, so no two values round together.
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

float smooth(float t)
{
    // Smoothstep: 0 maps to 0, 0.5 to 0.5 and 1 to 1, with zero slope at both ends, so
    // neighbouring cells join without visible creases.
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

float valueNoise(float x, float y, int seed)
{
    // floor rather than truncation, so negative positions pick the cell below: x = -0.3 gives ix =
    // -1 and a fraction of 0.7.
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float fx = smooth(x - static_cast<float>(ix));
    const float fy = smooth(y - static_cast<float>(iy));
    // jmap(t, a, b) is a + t * (b - a); blending along x on both rows and then along y makes this
    // bilinear interpolation.
    const float top = juce::jmap(fx, hash(ix, iy, seed), hash(ix + 1, iy, seed));
    const float bottom = juce::jmap(fx, hash(ix, iy + 1, seed), hash(ix + 1, iy + 1, seed));
    return juce::jmap(fy, top, bottom);
}

float fractalNoise(float x, float y, int seed, int octaves)
{
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    // With 4 octaves the weights are 0.5, 0.25, 0.125 and 0.0625, totalling 0.9375, and dividing
    // by that total keeps the result in 0..1; at least one octave is needed because the sum is
    // divided by total.
    for (int i = 0; i < octaves; ++i)
    {
        // Each octave gets its own seed, so the finer layers are not just scaled copies of the
        // coarse one.
        sum += weight * valueNoise(x, y, seed + i * 31);
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        weight *= 0.5f;
    }
    return sum / total;
}

void paintWood(juce::Image& image, juce::Rectangle<int> area, juce::Colour dark, juce::Colour light, int seed)
{
    // Only pixels inside area are written and all of them are overwritten; area has to lie within
    // the image.
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            // Rings: bands across the board, bent by slow noise so they wander like real growth.
            const float bend = fractalNoise(fx * 0.004f, fy * 0.03f, seed, 4) * 9.0f;
            const float ring = fy * 0.11f + bend + 2.5f * std::sin(fx * 0.006f + fy * 0.01f);
            // A sine of ring times pi completes one light-and-dark cycle per 2 units of ring; at
            // 0.11 per row that is about every 18 rows when bend is flat.
            const float band = 0.5f + 0.5f * std::sin(ring * juce::MathConstants<float>::twoPi * 0.5f);
            // Cubing narrows the bright part of each band: 0.5 becomes 0.125 while 1 stays 1.
            const float rings = std::pow(band, 3.0f);
            // Fibres: fine streaks stretched along the grain.
            const float fibre = fractalNoise(fx * 0.02f, fy * 0.9f, seed + 7, 3);
            const float pores = valueNoise(fx * 0.35f, fy * 1.7f, seed + 13);
            // With rings at 0, fibre at 0.5 and no pore, shade is 0.83; these terms range from
            // 0.34 to 0.94.
            float shade = 0.55f + 0.28f * (1.0f - rings) + 0.22f * (fibre - 0.5f) -
                          0.1f * (pores > 0.82f ? 1.0f : 0.0f);
            shade = juce::jlimit(0.0f, 1.0f, shade);
            // shade 0 gives dark and 1 gives light.
            pixels.setPixelColour(x, y, dark.interpolatedWith(light, shade));
        }
}

void drawBevel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, bool raised, float strength)
{
    const auto highlight = juce::Colours::white.withAlpha(0.35f * strength);
    const auto shade = juce::Colours::black.withAlpha(0.55f * strength);
    // A sunken bevel swaps the two colours, lighting the lower edge and shading the upper one.
    const auto upper = raised ? highlight : shade;
    const auto lower = raised ? shade : highlight;

    juce::Path outline;
    // Insetting by half a pixel puts the 1-pixel stroke on whole pixels inside area.
    outline.addRoundedRectangle(area.reduced(0.5f), cornerSize);
    // The gradient runs from the top-left corner down to the bottom, leaning right by 0.3 of the
    // height, so the top and left edges take the upper colour.
    juce::ColourGradient gradient(upper, area.getX(), area.getY(), lower,
                                  area.getX() + area.getHeight() * 0.3f, area.getBottom(), false);
    g.setGradientFill(gradient);
    g.strokePath(outline, juce::PathStrokeType(1.0f));
    juce::Path inner;
    // A second ring 1 pixel further in, at half the alpha; the corner shrinks by 1 to stay
    // concentric and is clamped at 0 for square corners.
    inner.addRoundedRectangle(area.reduced(1.5f), juce::jmax(0.0f, cornerSize - 1.0f));
    g.setGradientFill(juce::ColourGradient(upper.withMultipliedAlpha(0.5f), area.getX(), area.getY(),
                                           lower.withMultipliedAlpha(0.5f),
                                           area.getX() + area.getHeight() * 0.3f, area.getBottom(), false));
    g.strokePath(inner, juce::PathStrokeType(1.0f));
}

void drawShadow(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, int radius,
                juce::Point<int> offset, float alpha)
{
    juce::Path shape;
    shape.addRoundedRectangle(area, cornerSize);
    juce::DropShadow(juce::Colours::black.withAlpha(alpha), radius, offset).drawForPath(g, shape);
}

void drawEngravedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, juce::Justification justification, juce::Colour ink,
                      float depth)
{
    g.setFont(font);
    g.setColour(juce::Colours::white.withAlpha(0.28f * depth));
    // The light copy 1 pixel lower and the dark copy 0.6 pixel higher are drawn first, so the ink
    // drawn last covers both except at their offset edges; depth scales both alphas.
    g.drawText(text, area.translated(0.0f, 1.0f), justification, false);
    g.setColour(juce::Colours::black.withAlpha(0.45f * depth));
    g.drawText(text, area.translated(0.0f, -0.6f), justification, false);
    g.setColour(ink);
    g.drawText(text, area, justification, false);
}

juce::Font font(const juce::String& family, float height, int styleFlags)
{
    return juce::Font(family, height, styleFlags);
}
} // namespace images
