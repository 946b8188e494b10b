// The default background: a wood panel under a dark title bar, with an information panel behind
// the default layout's two labels, button and meters, knob wells with engraved captions under its
// six knobs and a recess for its keyboard. Every position below follows the default layout.
#include "Drawing.h"
#include "Images.h"

namespace images
{
namespace
{
// The image's size in pixels, which every rectangle below is measured against; the title bar takes
// the top 44 rows and the wood shows below it.
constexpr int width = 593;
constexpr int height = 242;
constexpr int titleHeight = 44;

const juce::Colour cream(0xffeadfc4);
const juce::Colour brass(0xffc9a55a);

// One knob of the layout: the top-left corner of its 40 x 40 square and the word engraved under
// it; drawKnobWell centres the well, the scale dots and the caption on that square.
struct KnobCaption
{
    int x; // the layout's knob position; knobs are 40 x 40
    int y;
    const char* caption;
};
// The first four knobs fall on the ENVELOPE plate (x 62 to 356) and the last two on the OUTPUT
// plate (x 380 to 530) that drawDefaultBackground draws; moving a knob past a plate's edge leaves
// its well hanging over bare wood.
constexpr KnobCaption knobs[] = {{75, 123, "attack"},   {148, 124, "decay"},  {222, 123, "sustain"},
                                 {309, 124, "release"}, {393, 124, "volume"}, {477, 124, "pan"}};
constexpr int knobSize = 40;

// The radius is half the area's width, so the area must be square (it is 32 x 32 in the title
// bar): a dark disc with a vertical gradient, then a brass ring drawn 1 px inside its edge.
void drawLogo(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto centre = area.getCentre();
    const float radius = area.getWidth() * 0.5f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a3f45), centre.x, area.getY(),
                                           juce::Colour(0xff0d0f11), centre.x, area.getBottom(), false));
    g.fillEllipse(area);
    g.setGradientFill(juce::ColourGradient(brass.brighter(0.5f), centre.x, area.getY(), brass.darker(0.6f),
                                           centre.x, area.getBottom(), false));
    g.drawEllipse(area.reduced(1.0f), 1.6f);

    // A "C" open to the right, with a sound wave leaving through the opening.
    juce::Path letter;
    letter.addCentredArc(centre.x, centre.y, radius * 0.55f, radius * 0.55f, 0.0f,
                         juce::degreesToRadians(40.0f), juce::degreesToRadians(320.0f), true);
    // The letter's stroke is a fifth of the radius, 3.2 px for the 32 px logo.
    g.strokePath(letter, juce::PathStrokeType(radius * 0.2f, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
    juce::Path wave;
    // The wave runs from 0.3 radius left of centre to 0.78 right of it over 41 points, two full
    // sine periods, its amplitude shrinking linearly to a quarter: with radius 16 it spans 17.3 px
    // and falls from 4.48 px to 1.12 px.
    const float left = centre.x - radius * 0.3f;
    const float right = centre.x + radius * 0.78f;
    for (int i = 0; i <= 40; ++i)
    {
        const float t = static_cast<float>(i) / 40.0f;
        const float x = left + (right - left) * t;
        const float amplitude = radius * 0.28f * (1.0f - t * 0.75f);
        const float y = centre.y - amplitude * std::sin(t * juce::MathConstants<float>::twoPi * 2.0f);
        if (i == 0)
            wave.startNewSubPath(x, y);
        else
            wave.lineTo(x, y);
    }
    g.setColour(cream);
    g.strokePath(wave,
                 juce::PathStrokeType(1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A screw head of radius 3.5 px: a soft shadow shifted down and right, a face lit from its top
// left, and a slot tilted up to the right.
void drawScrew(juce::Graphics& g, juce::Point<float> centre)
{
    const float r = 3.5f;
    const juce::Rectangle<float> head(centre.x - r, centre.y - r, 2 * r, 2 * r);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillEllipse(head.translated(0.6f, 0.9f).expanded(0.6f));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe2e2de), head.getX(), head.getY(),
                                           juce::Colour(0xff6a6a66), head.getRight(), head.getBottom(),
                                           false));
    g.fillEllipse(head);
    g.setColour(juce::Colour(0xff3a3a38));
    g.drawLine(centre.x - r * 0.7f, centre.y + r * 0.35f, centre.x + r * 0.7f, centre.y - r * 0.35f, 1.0f);
}

void drawTitleBar(juce::Graphics& g)
{
    const juce::Rectangle<float> bar(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(titleHeight));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2e3236), 0.0f, 0.0f, juce::Colour(0xff121416),
                                           0.0f, bar.getBottom(), false));
    g.fillRect(bar);
    // Brushed streaks and a lit top edge.
    juce::Random random(7);
    // Rows 1 to 41 only: row 0 gets the lit edge and the last two rows the brass and black lines
    // drawn below.
    for (int y = 1; y < titleHeight - 2; ++y)
    {
        g.setColour(juce::Colours::white.withAlpha(0.012f + 0.02f * random.nextFloat()));
        g.fillRect(0.0f, static_cast<float>(y), static_cast<float>(width), 1.0f);
    }
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.fillRect(0.0f, 0.0f, static_cast<float>(width), 1.0f);
    g.setColour(brass.withAlpha(0.85f));
    g.fillRect(0.0f, bar.getBottom() - 2.0f, static_cast<float>(width), 1.0f);
    g.setColour(juce::Colours::black);
    g.fillRect(0.0f, bar.getBottom() - 1.0f, static_cast<float>(width), 1.0f);

    // 32 px high with 6 px above, so it sits centred in the 44 px bar.
    drawLogo(g, {12.0f, 6.0f, 32.0f, 32.0f});

    const auto titleFont = font("DejaVu Serif", 27.0f, juce::Font::bold).withExtraKerningFactor(0.06f);
    g.setFont(titleFont);
    // The title is drawn twice: a black copy one pixel right and down as its shadow, then the
    // gradient-filled text over it, running from light cream at y 9 to brass at y 36.
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.drawText("Corvala", juce::Rectangle<float>(53.0f, 7.0f, 200.0f, 32.0f),
               juce::Justification::centredLeft);
    g.setGradientFill(juce::ColourGradient(cream.brighter(0.3f), 0.0f, 9.0f, brass, 0.0f, 36.0f, false));
    g.drawText("Corvala", juce::Rectangle<float>(52.0f, 6.0f, 200.0f, 32.0f),
               juce::Justification::centredLeft);

    const auto subtitleFont = font("DejaVu Sans", 9.5f, juce::Font::plain).withExtraKerningFactor(0.35f);
    g.setFont(subtitleFont);
    g.setColour(juce::Colour(0xff8d949b));
    // Right-aligned in a box ending at x 580, 13 px in from the image's right edge.
    g.drawText("SAMPLE INSTRUMENT", juce::Rectangle<float>(360.0f, 12.0f, 220.0f, 20.0f),
               juce::Justification::centredRight);
}

void drawInformationPanel(juce::Graphics& g)
{
    // The panel spans x 90 to 504 and y 53 to 108; its shadow goes down first so the panel's fill
    // covers all of it but the spread around the edge.
    const juce::Rectangle<float> panel(90.0f, 53.0f, 414.0f, 55.0f);
    drawShadow(g, panel, 5.0f, 6, {0, 2}, 0.55f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff0b0d0f), 0.0f, panel.getY(),
                                           juce::Colour(0xff1d2227), 0.0f, panel.getBottom(), false));
    g.fillRoundedRectangle(panel, 5.0f);
    // A faint glass sheen over the upper half.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.06f), 0.0f, panel.getY(),
                                           juce::Colours::transparentWhite, 0.0f, panel.getCentreY(), false));
    // Inset 2 px and 45 % of the panel's height, with the gradient fading out at the panel's
    // middle.
    g.fillRoundedRectangle(panel.reduced(2.0f).withHeight(panel.getHeight() * 0.45f), 4.0f);
    drawBevel(g, panel, 5.0f, false, 1.0f);

    // Captions beside the labels' text (labels at x 173 and 149, text starting at their tops).
    const auto captionFont = font("DejaVu Sans", 11.0f, juce::Font::plain);
    g.setFont(captionFont);
    g.setColour(juce::Colour(0xff8fa0ac));
    // The caption boxes end at x 171 and 147, two pixels before the labels at 173 and 149, and are
    // right-justified so each word ends just short of its label's text.
    g.drawText("Instrument:", juce::Rectangle<float>(96.0f, 63.0f, 75.0f, 14.0f),
               juce::Justification::centredRight);
    g.drawText("Groups:", juce::Rectangle<float>(96.0f, 84.0f, 51.0f, 14.0f),
               juce::Justification::centredRight);

    // A thin rule between the two rows, and the meters' well (meters at 479 and 485, y 67, 2 x 14).
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.fillRect(100.0f, 82.0f, 366.0f, 1.0f);
    // The well spans x 475 to 491 and y 64 to 84, enclosing both 2 x 14 meter strips with a few
    // pixels to spare on every side.
    const juce::Rectangle<float> well(475.0f, 64.0f, 16.0f, 20.0f);
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(well, 2.0f);
    drawBevel(g, well, 2.0f, false, 0.7f);
    g.setColour(juce::Colour(0xff2a3036));
    g.fillRect(479.0f, 67.0f, 2.0f, 14.0f);
    g.fillRect(485.0f, 67.0f, 2.0f, 14.0f);

    // The seat of the button (24 x 22 at 471, 82), around its 17 x 17 face.
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRoundedRectangle({472.5f, 84.0f, 21.0f, 21.0f}, 3.0f);
}

// A translucent dark plate with its title across the top 9 px, flanked by brass rules.
void drawKnobSection(juce::Graphics& g, juce::Rectangle<float> plate, const juce::String& title)
{
    drawShadow(g, plate, 6.0f, 5, {0, 1}, 0.35f);
    g.setColour(juce::Colour(0xff1a0f08).withAlpha(0.42f));
    g.fillRoundedRectangle(plate, 6.0f);
    drawBevel(g, plate, 6.0f, false, 0.9f);

    const auto titleFont = font("DejaVu Sans", 8.0f, juce::Font::bold).withExtraKerningFactor(0.3f);
    const auto titleArea = plate.withHeight(9.0f).translated(0.0f, 0.5f);
    // The 28 px added leave a 14 px gap on each side of the title.
    const float textWidth = titleFont.getStringWidthFloat(title) + 28.0f;
    g.setColour(brass.withAlpha(0.55f));
    const float lineY = titleArea.getCentreY();
    // Each rule starts 10 px in from the plate's edge and stops at the gap: the left one ends at x
    // + (w - textWidth) / 2, which is the centre minus half of textWidth, and the right one
    // mirrors it to end 10 px from the right edge.
    const float lineLength = (plate.getWidth() - textWidth) * 0.5f - 10.0f;
    g.fillRect(plate.getX() + 10.0f, lineY, lineLength, 1.0f);
    g.fillRect(plate.getCentreX() + textWidth * 0.5f, lineY, lineLength, 1.0f);
    drawEngravedText(g, title, titleArea, titleFont, juce::Justification::centred, brass.withAlpha(0.9f),
                     1.0f);
}

void drawKnobWell(juce::Graphics& g, const KnobCaption& knob)
{
    const juce::Rectangle<float> area(static_cast<float>(knob.x), static_cast<float>(knob.y), knobSize,
                                      knobSize);
    // The well is 3 px larger than the knob all round, a 46 px circle.
    const auto well = area.expanded(3.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.75f), well.getCentreX(),
                                           well.getY(), juce::Colour(0xff2a1a10).withAlpha(0.55f),
                                           well.getCentreX(), well.getBottom(), false));
    g.fillEllipse(well);
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.6f), well.getCentreX(),
                                           well.getY(), juce::Colours::white.withAlpha(0.25f),
                                           well.getCentreX(), well.getBottom(), false));
    g.drawEllipse(well.reduced(0.5f), 1.0f);

    // Scale dots around the knob's travel (the rotary sliders sweep 7 to 5 o'clock).
    const auto centre = area.getCentre();
    // Eleven dots 27 degrees apart sweep 270 degrees, from -135 to +135 measured clockwise from
    // twelve o'clock (x from the sine, y from minus the cosine); the dots lie 26.5 px from the
    // centre, 6.5 px beyond the knob's edge, and the two end dots are larger and brighter.
    for (int i = 0; i <= 10; ++i)
    {
        const float angle = juce::degreesToRadians(-135.0f + 27.0f * static_cast<float>(i));
        const float r = knobSize * 0.5f + 6.5f;
        const juce::Point<float> dot(centre.x + r * std::sin(angle), centre.y - r * std::cos(angle));
        g.setColour(cream.withAlpha(i == 0 || i == 10 ? 0.85f : 0.5f));
        const float size = i == 0 || i == 10 ? 2.2f : 1.5f;
        g.fillEllipse(dot.x - size * 0.5f, dot.y - size * 0.5f, size, size);
    }

    const auto captionFont = font("DejaVu Sans", 10.5f, juce::Font::bold).withExtraKerningFactor(0.04f);
    // The caption's y is fixed at 163 rather than taken from the knob, so all six captions share
    // one row although the knobs sit at y 123 or 124.
    const juce::Rectangle<float> caption(area.getCentreX() - 40.0f, 163.0f, 80.0f, 13.0f);
    drawEngravedText(g, knob.caption, caption, captionFont, juce::Justification::centred, cream, 1.0f);
}

void drawKeyboardRecess(juce::Graphics& g)
{
    // The layout's keyboard covers (9, 180) to (583, 240).
    const juce::Rectangle<float> recess(5.0f, 177.0f, 583.0f, 65.0f);
    // The recess runs from (5, 177) to the image's bottom edge at y 242, 4 px left of the
    // keyboard, 3 above, 5 to the right and 2 below it.
    g.setColour(juce::Colour(0xff050505));
    g.fillRoundedRectangle(recess, 3.0f);
    drawBevel(g, recess, 3.0f, false, 1.0f);
    // Red felt along the back of the keys.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff7a1518), 0.0f, 178.0f, juce::Colour(0xff3d0708),
                                           0.0f, 181.0f, false));
    g.fillRect(8.0f, 178.0f, 577.0f, 3.0f);
}
} // namespace

juce::Image drawDefaultBackground()
{
    // Cleared to transparent; the wood then covers every pixel.
    juce::Image image(juce::Image::ARGB, width, height, true);
    paintWood(image, image.getBounds(), juce::Colour(0xff3b1f0f), juce::Colour(0xffa0643a), 11);
    juce::Graphics g(image);

    // Darken the board towards its edges, as lacquered wood catches the light in the middle.
    g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, width * 0.5f, height * 0.45f,
                                           juce::Colours::black.withAlpha(0.38f), 0.0f, 0.0f, true));
    g.fillAll();
    // A faint light band over the 80 rows under the title bar, fading out by y 120.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.07f), 0.0f, titleHeight,
                                           juce::Colours::transparentWhite, 0.0f, 120.0f, false));
    g.fillRect(0, titleHeight, width, 80);

    // The title bar's shadow on the wood.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.5f), 0.0f, titleHeight,
                                           juce::Colours::transparentBlack, 0.0f, titleHeight + 8.0f, false));
    // Drawn before the title bar, whose fill ends exactly at titleHeight, so the shadow shows only
    // on the wood below it.
    g.fillRect(0, titleHeight, width, 8);

    // The order matters: each element is painted over the ones before it, so the panel, plates and
    // wells sit on the darkened wood and the knob wells on top of their plates.
    drawTitleBar(g);
    drawInformationPanel(g);

    drawKnobSection(g, {62.0f, 111.0f, 294.0f, 66.0f}, "ENVELOPE");
    drawKnobSection(g, {380.0f, 111.0f, 150.0f, 66.0f}, "OUTPUT");
    for (const auto& knob : knobs)
        drawKnobWell(g, knob);

    // 14 px in from each side, at the panel's height and just above the keyboard recess.
    for (const auto screw : {juce::Point<float>(14.0f, 60.0f), juce::Point<float>(579.0f, 60.0f),
                             juce::Point<float>(14.0f, 166.0f), juce::Point<float>(579.0f, 166.0f)})
        drawScrew(g, screw);

    drawKeyboardRecess(g);

    // Raised edge around the whole instrument.
    drawBevel(g, image.getBounds().toFloat(), 0.0f, true, 0.8f);

    // Fully opaque, whatever the drawing left.
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    // Every pixel's colour is kept and its alpha set to 1, so wherever the drawing left partial
    // transparency, for example at the edges, the returned image still has none.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixelColour(x, y, pixels.getPixelColour(x, y).withAlpha(1.0f));
    return image;
}
} // namespace images
