// The VU filmstrip: a cream, backlit needle dial graduated from -20 to +3 dB, one frame per needle
// position, from the left stop (frame 0) to the right stop (the last frame). The scale is linear in
// dB, as the meter picks frames linearly between its lowest and highest level.
#include "Drawing.h"
#include "Images.h"

namespace images
{
namespace
{
constexpr int frameSize = 100;
constexpr int frameCount = 60;
constexpr float lowestDb = -20.0f;
constexpr float highestDb = 3.0f;
constexpr float sweepDegrees = 40.0f; // each side of upright
// The pivot sits low in the 100-pixel frame: the scale arc of radius 48 tops out at y 38, and an
// upright needle reaches y 30.
const juce::Point<float> pivot(50.0f, 86.0f);
constexpr float scaleRadius = 48.0f;
constexpr float needleLength = 56.0f;

const juce::Colour ink(0xff1d1a16);
const juce::Colour red(0xffc1272d);

float angleForDb(float dB)
{
    // -20 dB gives -40 degrees and +3 dB gives +40; 0 dB is at 20/23 of the range, about 29.6
    // degrees.
    const float fraction = (dB - lowestDb) / (highestDb - lowestDb);
    return juce::degreesToRadians(-sweepDegrees + 2.0f * sweepDegrees * fraction);
}

juce::Point<float> onArc(float angle, float radius)
{
    // Angle 0 points straight up, and positive angles lean right because y grows downward.
    return {pivot.x + radius * std::sin(angle), pivot.y - radius * std::cos(angle)};
}

void strokeArc(juce::Graphics& g, float fromDb, float toDb, float radius, float thickness)
{
    juce::Path arc;
    // addCentredArc measures angles clockwise from 12 o'clock, the same convention as onArc and
    // angleForDb.
    arc.addCentredArc(pivot.x, pivot.y, radius, radius, 0.0f, angleForDb(fromDb), angleForDb(toDb), true);
    g.strokePath(arc, juce::PathStrokeType(thickness));
}

// Everything but the needle, drawn once and copied into every frame.
juce::Image drawDial()
{
    juce::Image dial(juce::Image::ARGB, frameSize, frameSize, true);
    juce::Graphics g(dial);
    const auto frame = dial.getBounds().toFloat();

    // Bezel.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4a4e53), 0.0f, 0.0f, juce::Colour(0xff111315),
                                           0.0f, frameSize, false));
    g.fillRoundedRectangle(frame, 7.0f);
    // The dial is drawn once here; every frame copies it and only the needle changes.
    drawBevel(g, frame, 7.0f, true, 1.0f);

    // Backlit face.
    const auto face = frame.reduced(6.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfffff4d6), pivot.x, 40.0f, juce::Colour(0xffd9c79a),
                                           0.0f, face.getBottom() + 10.0f, true));
    g.fillRoundedRectangle(face, 3.0f);
    // A dark band fading over 6 pixels at the top of the face reads as the bezel's lip shading it.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.35f), 0.0f, face.getY(),
                                           juce::Colours::transparentBlack, 0.0f, face.getY() + 6.0f, false));
    g.fillRoundedRectangle(face, 3.0f);

    // Scale: black up to 0 dB, a red band above it.
    g.setColour(ink);
    strokeArc(g, lowestDb, 0.0f, scaleRadius, 1.1f);
    g.setColour(red);
    // The red band lies 3 pixels outside the black line and is thicker.
    strokeArc(g, 0.0f, highestDb, scaleRadius + 3.0f, 3.0f);

    for (int dB = static_cast<int>(lowestDb); dB <= static_cast<int>(highestDb); ++dB)
    {
        const bool major = dB == -20 || dB == -10 || dB == -5 || dB == -3 || dB == 0 || dB == 3;
        // From -20 to -10 only multiples of 5 pass (-20, -15, -10); from -10 up every whole dB
        // gets a tick.
        const bool minor = major || dB >= -10 || dB % 5 == 0;
        if (!minor)
            continue;
        const float angle = angleForDb(static_cast<float>(dB));
        // Only +1, +2 and +3 are red; 0 dB stays in ink.
        g.setColour(dB > 0 ? red : ink);
        // Major ticks are 5 pixels long, minor ones 3, and both end half a pixel outside the arc.
        const float inner = scaleRadius - (major ? 5.0f : 3.0f);
        g.drawLine(juce::Line<float>(onArc(angle, inner), onArc(angle, scaleRadius + 0.5f)),
                   major ? 1.3f : 0.8f);
        if (major)
        {
            // Labels sit 11 pixels outside the arc and show the absolute value; the - and + marks
            // below give the sign.
            const auto centre = onArc(angle, scaleRadius + 11.0f);
            g.setFont(font("DejaVu Sans", 8.5f, juce::Font::bold));
            g.drawText(juce::String(std::abs(dB)),
                       juce::Rectangle<float>(centre.x - 8.0f, centre.y - 5.0f, 16.0f, 10.0f),
                       juce::Justification::centred, false);
        }
    }
    g.setFont(font("DejaVu Sans", 9.0f, juce::Font::bold));
    g.setColour(ink);
    g.drawText("-", juce::Rectangle<float>(12.0f, 50.0f, 10.0f, 10.0f), juce::Justification::centred, false);
    g.setColour(red);
    g.drawText("+", juce::Rectangle<float>(78.0f, 50.0f, 10.0f, 10.0f), juce::Justification::centred, false);

    g.setColour(ink);
    g.setFont(font("DejaVu Serif", 13.0f, juce::Font::bold));
    g.drawText("VU", juce::Rectangle<float>(30.0f, 54.0f, 40.0f, 16.0f), juce::Justification::centred, false);
    return dial;
}

void drawNeedle(juce::Graphics& g, float angle)
{
    // The needle starts 6 pixels out from the pivot, where the cover hides it.
    const auto tip = onArc(angle, needleLength);
    const auto base = onArc(angle, 6.0f);
    g.setColour(juce::Colours::black.withAlpha(0.18f));
    // The shadow copy is offset 1.5 pixels down and right and drawn before the needle.
    g.drawLine(juce::Line<float>(base.translated(1.5f, 1.5f), tip.translated(1.5f, 1.5f)), 1.2f);
    g.setColour(ink);
    g.drawLine(juce::Line<float>(base, tip), 1.1f);
}

// The cover over the needle's pivot, the glass and its reflection.
void drawFront(juce::Graphics& g)
{
    // A 28 x 18 box centred on the pivot; the pie from -90 to +90 degrees clockwise from 12
    // o'clock fills its upper half, covering the needle's base.
    const juce::Rectangle<float> cap(pivot.x - 14.0f, pivot.y - 9.0f, 28.0f, 18.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3b3f44), cap.getCentreX(), cap.getY(),
                                           juce::Colour(0xff0f1012), cap.getCentreX(), cap.getBottom(),
                                           false));
    juce::Path cover;
    cover.addPieSegment(cap, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, 0.0f);
    g.fillPath(cover);
    g.setColour(juce::Colours::white.withAlpha(0.15f));
    g.strokePath(cover, juce::PathStrokeType(0.8f));

    // The same square as frame.reduced(6) in drawDial.
    const juce::Rectangle<float> face(6.0f, 6.0f, 88.0f, 88.0f);
    juce::Path glare;
    glare.startNewSubPath(face.getX(), face.getY());
    glare.lineTo(face.getRight(), face.getY());
    glare.lineTo(face.getRight(), face.getY() + 18.0f);
    // The glare covers the top of the face, reaching 18 pixels down on the right and 26 on the
    // left, with its lower edge bowing down toward the centre.
    glare.quadraticTo(face.getCentreX(), face.getY() + 34.0f, face.getX(), face.getY() + 26.0f);
    glare.closeSubPath();
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.22f), 0.0f, face.getY(),
                                           juce::Colours::white.withAlpha(0.0f), 0.0f, face.getY() + 30.0f,
                                           false));
    g.fillPath(glare);
}
} // namespace

juce::Image drawVuFilmstrip()
{
    const auto dial = drawDial();
    juce::Image strip(juce::Image::ARGB, frameSize, frameSize * frameCount, true);
    juce::Graphics g(strip);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        // Restores origin and clip after each frame, so the offsets do not pile up.
        juce::Graphics::ScopedSaveState state(g);
        // Frame 3 is drawn with its origin at y 300.
        g.setOrigin(0, frame * frameSize);
        // The clip keeps anything drawn for this frame out of its neighbours.
        g.reduceClipRegion(0, 0, frameSize, frameSize);
        g.drawImageAt(dial, 0, 0);
        // Frame 0 gives 0 and frame 59 gives 1; frame 30 gives about 0.508, just right of upright,
        // so frame k shows -20 + 23 * k / 59 dB.
        const float fraction = static_cast<float>(frame) / static_cast<float>(frameCount - 1);
        {
            juce::Graphics::ScopedSaveState faceOnly(g);
            // Clips the needle and its shadow to the face, so neither paints onto the bezel.
            g.reduceClipRegion(6, 6, 88, 88);
            drawNeedle(g, juce::degreesToRadians(-sweepDegrees + 2.0f * sweepDegrees * fraction));
        }
        // The front is drawn after the needle, so the cover hides its base and the glare lies over
        // it.
        drawFront(g);
    }
    return strip;
}
} // namespace images
