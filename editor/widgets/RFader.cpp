#include "RFader.h"

#include <cmath>

namespace
{
constexpr float wheelAxisThreshold = 0.001f; // a horizontal wheel delta below this is noise

// Values outside 0..1 are limited; a value that is no number at all counts as 0.
float limitValue(float x)
{
    return std::isnan(x) ? 0.0f : juce::jlimit(0.0f, 1.0f, x);
}
} // namespace

RFader::RFader()
{
    setValue(1.0f, true, true);
}

RFader::~RFader() = default;

void RFader::setVertical(bool isVertical)
{
    vertical = isVertical;
    repaint();
}

void RFader::setImage(const juce::Image& thumbImage)
{
    thumb = thumbImage;
    repaint();
}

void RFader::setValue(float x, bool byJump, bool notify)
{
    // The unlimited value is compared, so a change that ends beyond an end of the travel
    // repaints and reports again.
    if (x == value)
        return;
    value = limitValue(x);
    repaint();
    if (notify && delegate != nullptr)
        delegate->faderValueChanged(this, byJump);
}

int RFader::thumbLength() const
{
    return vertical ? thumb.getHeight() : thumb.getWidth();
}

int RFader::getTravel() const
{
    return (vertical ? getHeight() : getWidth()) - thumbLength();
}

int RFader::valueToY() const
{
    const int travel = getHeight() - thumb.getHeight();
    return travel > 0 ? static_cast<int>(static_cast<float>(travel) * (1.0f - value)) : 0;
}

int RFader::valueToX() const
{
    const int travel = getWidth() - thumb.getWidth();
    return travel > 0 ? static_cast<int>(static_cast<float>(travel) * value) : 0;
}

float RFader::yToValue(int y) const
{
    return 1.0f - static_cast<float>(y) / static_cast<float>(getHeight() - thumb.getHeight());
}

float RFader::xToValue(int x) const
{
    return static_cast<float>(x) / static_cast<float>(getWidth() - thumb.getWidth());
}

int RFader::thumbPosition() const
{
    return vertical ? valueToY() : valueToX();
}

// A fader no larger than its thumb along its travel has no positions to choose between: it
// ignores the mouse and the wheel rather than dividing by its travel.

void RFader::mouseDown(const juce::MouseEvent& event)
{
    if (getTravel() <= 0)
        return;
    const auto position = event.position.roundToInt();
    const int p = vertical ? position.y : position.x;
    const int t = thumbPosition();
    if (p < t || p > t + thumbLength())
        return;
    dragOffset = t;
    dragging = true;
}

void RFader::mouseDrag(const juce::MouseEvent& event)
{
    if (!dragging || getTravel() <= 0)
        return;
    const auto distance = (event.position - event.mouseDownPosition).roundToInt();
    const int d = vertical ? distance.y : distance.x;
    const float travel = static_cast<float>(getTravel());
    const float position = static_cast<float>(dragOffset + d) / travel;
    setValue(vertical ? 1.0f - position : position, false, true);
}

void RFader::mouseUp(const juce::MouseEvent& event)
{
    if (dragging)
    {
        dragging = false;
        return;
    }
    if (getTravel() <= 0)
        return;
    const auto position = event.getPosition();
    setValue(vertical ? yToValue(position.y) : xToValue(position.x), true, true);
}

void RFader::mouseDoubleClick(const juce::MouseEvent&)
{
    if (getTravel() <= 0)
        return;
    setValue(defaultValue, true, true);
}

void RFader::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (getTravel() <= 0)
        return;
    float d = wheel.deltaY;
    if (!vertical && std::abs(wheel.deltaX) > wheelAxisThreshold)
        d = wheel.deltaX;
    setValue(value + d, true, true);
}

void RFader::paint(juce::Graphics& g)
{
    if (!thumb.isValid() || !isEnabled())
        return;
    if (vertical)
        g.drawImageTransformed(thumb,
                               juce::AffineTransform::translation(0.0f, static_cast<float>(valueToY())));
    else
        g.drawImageTransformed(thumb,
                               juce::AffineTransform::translation(static_cast<float>(valueToX()), 0.0f));
}
