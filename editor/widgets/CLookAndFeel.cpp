/*
 * Sets four default colours and overrides the popup-menu font, the menu bar, combo boxes and
 * toolbars; everything else comes from LookAndFeel_V3. The combo box is drawn in three layers: its
 * background and outline, a glass lozenge for the button, then two arrows that appear only when
 * the box is enabled.
 */
#include "CLookAndFeel.h"

namespace
{
constexpr juce::uint32 snowWhite = 0xfffffafa;
constexpr juce::uint32 lightGrey = 0xffd3d3d3;
constexpr juce::uint32 cyan = 0xff00ffff;
constexpr juce::uint32 skyBlue = 0xff87ceeb;
constexpr float popupMenuFontHeight = 15.0f;

// Walks up from the component through each parent: a disabled ancestor makes the box count as
// disabled.
bool isEnabledWithParents(const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}
} // namespace

CLookAndFeel::CLookAndFeel()
{
    setColour(juce::TextButton::buttonColourId, juce::Colour(snowWhite));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(lightGrey));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(cyan));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(skyBlue));
}

juce::Font CLookAndFeel::getPopupMenuFont()
{
    return juce::Font(popupMenuFontHeight, juce::Font::plain);
}

void CLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool,
                                         juce::MenuBarComponent&)
{
    g.setColour(juce::Colour(lightGrey));
    g.fillRect(0, 0, width, height);
}

void CLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const bool enabled = isEnabledWithParents(box);
    g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));

    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // With false, only focus on the box itself counts; it then gets a 2-pixel outline instead of 1
    // pixel.
    if (enabled && box.hasKeyboardFocus(false))
        g.drawRect(0, 0, width, height, 2);
    else
        g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, (float)width, (float)height), 1.0f);

    // Used both as the lozenge's inset on every side and as its outline thickness; a pressed
    // 20-pixel-wide button gets a lozenge 20 - 2 × 1.2 = 17.6 pixels wide.
    const float outline = !enabled ? 0.3f : (isButtonDown ? 1.2f : 0.5f);
    const float alphaFactor = enabled ? 1.0f : 0.5f;

    const juce::Colour buttonColourId = box.findColour(juce::ComboBox::buttonColourId);
    // With true, focus held by a child of the box also counts.
    juce::Colour colour = buttonColourId.withMultipliedSaturation(box.hasKeyboardFocus(true) ? 1.3f : 0.9f);
    if (isButtonDown)
        colour = colour.contrasting(0.2f);
    // A disabled box halves the alpha, so an alpha of 255 becomes roundToInt(127.5) = 128.
    colour =
        colour.withAlpha((juce::uint8)juce::jmin(255, juce::roundToInt(colour.getAlpha() * alphaFactor)));

    // A transparent button colour draws no lozenge at all.
    if (!buttonColourId.isTransparent())
        juce::LookAndFeel_V2::drawGlassLozenge(
            g, (float)buttonX + outline, (float)buttonY + outline, (float)buttonW - outline * 2.0f,
            (float)buttonH - outline * 2.0f, colour, outline, -1.0f, true, true, true, true);

    if (!enabled)
        return;
    const float bx = (float)buttonX, by = (float)buttonY, bw = (float)buttonW, bh = (float)buttonH;
    // Makes 0.25: the up arrow runs from a tip at a quarter of the height to a base at 0.45, and
    // the down arrow mirrors it from 0.55 to 0.75.
    const float upTip = 0.45f - 0.2f;
    juce::Path arrows;
    arrows.addTriangle(bx + bw * 0.5f, by + bh * upTip, bx + bw * 0.7f, by + bh * 0.45f, bx + bw * 0.3f,
                       by + bh * 0.45f);
    arrows.addTriangle(bx + bw * 0.5f, by + bh * 0.75f, bx + bw * 0.7f, by + bh * 0.55f, bx + bw * 0.3f,
                       by + bh * 0.55f);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrows);
}

// Empty, so toolbars paint no background of their own.
void CLookAndFeel::paintToolbarBackground(juce::Graphics&, int, int, juce::Toolbar&) {}
