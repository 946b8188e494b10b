// The small built-in images: the level meter's bar, the fader cap and the button faces.
#include "Drawing.h"
#include "Images.h"

namespace images
{
juce::Image drawMeterBar()
{
    // Segments of two lit rows and one clear row, from the top: the meter reveals them from below.
    juce::Image bar(juce::Image::ARGB, 2, 14, true);
    // Rows cycle lit, lit, clear: the 14 rows give lit pairs at 0–1, 3–4, 6–7, 9–10 and 12–13, so
    // the last segment ends on the bottom row.
    for (int y = 0; y < bar.getHeight(); ++y)
    {
        if (y % 3 == 2)
            continue;
        const bool top = y % 3 == 0;
        // The top row of each segment is lighter, and the right column is darker than the left.
        bar.setPixelAt(0, y, juce::Colour(top ? 0xfff2f2f2 : 0xffdadada));
        bar.setPixelAt(1, y, juce::Colour(top ? 0xffcfcfcf : 0xffb4b4b4));
    }
    return bar;
}

juce::Image drawFaderThumb()
{
    juce::Image thumb(juce::Image::ARGB, 31, 34, true);
    juce::Graphics g(thumb);
    // The 28 x 31 body inside the 31 x 34 image leaves room for the shadow's 1-pixel offset and
    // 3-pixel blur.
    const juce::Rectangle<float> body(1.0f, 1.0f, 28.0f, 31.0f);
    // The shadow goes first so the body's fill covers it where they overlap.
    drawShadow(g, body, 3.0f, 3, {1, 1}, 0.6f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd9dadc), 0.0f, body.getY(),
                                           juce::Colour(0xff6f7276), 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle(body, 3.0f);
    // The cap's grip: grooves across it, lighter above the centre line, darker below.
    for (int i = 0; i < 5; ++i)
    {
        // Upper grooves fall at y 5, 7, 9, 11 and 13, lower ones at 27 down to 19, which leaves
        // the rows around the centre line (16.5) clear for the index line.
        const float upper = body.getY() + 4.0f + 2.0f * static_cast<float>(i);
        const float lower = body.getBottom() - 5.0f - 2.0f * static_cast<float>(i);
        for (const float y : {upper, lower})
        {
            g.setColour(juce::Colours::black.withAlpha(0.28f));
            // A dark line with a thinner light line just below reads as a groove cut into the cap.
            g.fillRect(body.getX() + 3.0f, y, body.getWidth() - 6.0f, 1.0f);
            g.setColour(juce::Colours::white.withAlpha(0.3f));
            g.fillRect(body.getX() + 3.0f, y + 1.0f, body.getWidth() - 6.0f, 0.6f);
        }
    }
    // The index line that points at the track's scale.
    const float centre = body.getCentreY();
    g.setColour(juce::Colour(0xff1a1a1a));
    // A dark 2-pixel line from 15 to 17 with a white 1-pixel line on its lower row, giving a
    // bright line with a dark edge above.
    g.fillRect(body.getX() + 1.0f, centre - 1.5f, body.getWidth() - 2.0f, 2.0f);
    g.setColour(juce::Colours::white);
    g.fillRect(body.getX() + 1.0f, centre - 0.5f, body.getWidth() - 2.0f, 1.0f);
    // The bevel is drawn last so it lies over the grooves and the index line.
    drawBevel(g, body, 3.0f, true, 1.0f);
    return thumb;
}

namespace
{
void drawButtonFace(juce::Graphics& g, juce::Rectangle<float> face, bool pressed)
{
    // The pressed face uses lighter colours, so it looks lit.
    const auto top = pressed ? juce::Colour(0xffff5a4e) : juce::Colour(0xffd4241f);
    const auto bottom = pressed ? juce::Colour(0xffd92a22) : juce::Colour(0xff7d0b0a);
    const auto body = face.reduced(1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    // The black fill 1 pixel larger than body is left showing as a dark outline.
    g.fillRoundedRectangle(face, 3.0f);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle(body, 2.5f);
    if (pressed)
    {
        // Radial gradient (true) centred on the body, fading to transparent at the top-left
        // corner: a glow over the pressed face.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x80ffd0b0), body.getCentreX(), body.getCentreY(),
                                               juce::Colours::transparentWhite, body.getX(), body.getY(),
                                               true));
        g.fillRoundedRectangle(body, 2.5f);
    }
    // Raised when released, sunken when pressed.
    drawBevel(g, body, 2.5f, !pressed, 0.9f);

    // The exclamation mark: a tapered bar and a dot.
    const float cx = face.getCentreX();
    // When pressed, the mark sits half a pixel lower, as if pushed in.
    const float dy = pressed ? 0.5f : 0.0f;
    juce::Path mark;
    // The bar is 3.2 pixels wide at the top and tapers to 1.6 at 10.5 pixels down; the dot runs
    // from 11.8 to 14.4.
    mark.startNewSubPath(cx - 1.6f, face.getY() + 3.5f + dy);
    mark.lineTo(cx + 1.6f, face.getY() + 3.5f + dy);
    mark.lineTo(cx + 0.8f, face.getY() + 10.5f + dy);
    mark.lineTo(cx - 0.8f, face.getY() + 10.5f + dy);
    mark.closeSubPath();
    g.setColour(juce::Colours::black);
    g.fillPath(mark);
    g.fillEllipse(cx - 1.3f, face.getY() + 11.8f + dy, 2.6f, 2.6f);
}
} // namespace

juce::Image drawButtonFaces()
{
    juce::Image faces(juce::Image::ARGB, 34, 17, true);
    juce::Graphics g(faces);
    // Left half normal, right half pressed, the order the header gives.
    drawButtonFace(g, {0.0f, 0.0f, 17.0f, 17.0f}, false);
    drawButtonFace(g, {17.0f, 0.0f, 17.0f, 17.0f}, true);
    return faces;
}
} // namespace images
